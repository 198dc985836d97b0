// The menu scene: the platform flag holder, the platform services, the sound manager, then
// the menu itself (cards, panels, loading screen, the 3D girl).
#include "scenes/MenuScene.h"

#include "scenes/Options.h"
#include "engine/core/World.h"
#include "game/progress/MainSetup.h"
#include "scenes/menu/StartupObjects.h"
#include "scenes/menu/MenuContent.h"
#include "scenes/menu/SoundSetup.h"
#include "scenes/personal/SettingsPanel.h"

namespace kemora {

void BuildMenuScene(World& world, const Options& options) {
    GameObject* setup = world.CreateObject("MainSetup");
    setup->AddComponent<MainSetup>()->isMobile = options.isMobile();
    AddStartupObjects(world);
    AddSoundManager(world);
    AddMenuContent(world);
    // The persistent settings panel (a reloaded menu's copy removes itself) and its button.
    BuildSettingsPanel(world);
    AddSettingsButton(world);
}

}  // namespace kemora
