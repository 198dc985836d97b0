// The wedding look switch.
#include "game/story/ManInMerritSetup.h"

#include "game/story/Player.h"

namespace kemora {

void ManInMerritSetup::OnEnable() {
    if (Player* p = player.get()) p->OnCuoi();
}

}  // namespace kemora
