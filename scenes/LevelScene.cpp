// The level scene's state holder.
#include "scenes/LevelScene.h"

#include "scenes/Options.h"
#include "engine/core/World.h"
#include "game/story/GameManager.h"

namespace kemora {

void BuildLevelScene(World& world, const Options&) {
    GameObject* gm = world.CreateObject("GameManager");
    gm->AddComponent<GameManager>();
}

}  // namespace kemora
