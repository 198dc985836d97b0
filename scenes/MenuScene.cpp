// The menu scene: the platform flag holder, the platform services, the sound manager, then
// the menu itself (cards, panels, loading screen, the 3D girl).
#include "scenes/MenuScene.h"

#include "scenes/Options.h"
#include "engine/core/World.h"
#include "game/progress/MainSetup.h"
#include "scenes/menu/StartupObjects.h"
#include "scenes/menu/MenuContent.h"
#include "scenes/menu/SoundSetup.h"

namespace kemora {

void BuildMenuScene(World& world, const Options& options) {
    GameObject* setup = world.CreateObject("MainSetup");
    setup->AddComponent<MainSetup>()->isMobile = options.isMobile();
    AddStartupObjects(world, options);
    AddSoundManager(world);
    AddMenuContent(world);
}

}  // namespace kemora
