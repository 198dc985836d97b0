// Following a target.
#include "game/effects/FolowTarget.h"

#include "engine/core/GameObject.h"

namespace kemora {

void FolowTarget::LateUpdate() {
    if (GameObject* t = target.get()) transform().SetPosition(t->transform().position());
}

}  // namespace kemora
