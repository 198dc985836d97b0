// The menu scene's start-up objects: the platform flag holder, the platform services, sound.
#include "scenes/MenuScene.h"

#include "scenes/Options.h"
#include "engine/core/World.h"
#include "game/progress/MainSetup.h"
#include "scenes/menu/StartupObjects.h"
#include "scenes/menu/SoundSetup.h"

namespace kemora {

void BuildMenuScene(World& world, const Options& options) {
    GameObject* setup = world.CreateObject("MainSetup");
    setup->AddComponent<MainSetup>()->isMobile = options.isMobile();
    AddStartupObjects(world, options);
    AddSoundManager(world);
}

}  // namespace kemora
