// Level state registration; the level start comes with the story director.
#include "game/story/GameManager.h"

#include "engine/core/Prefs.h"

namespace kemora {

Ref<GameManager> GameManager::instance;

void GameManager::Awake() {
    instance = this;
    int stored = Prefs::GetInt("GIRL_TYPE");
    if (stored >= 0 && stored <= 3) girlType = GirlTypeFromStored(stored);
}

}  // namespace kemora
