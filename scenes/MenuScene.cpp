// The menu scene's start-up objects: the platform flag holder and the ad manager.
#include "scenes/MenuScene.h"

#include "scenes/Options.h"
#include "engine/core/World.h"
#include "game/ads/AdmobManager.h"
#include "game/progress/MainSetup.h"
#include "scenes/menu/SoundSetup.h"

namespace kemora {

void BuildMenuScene(World& world, const Options& options) {
    GameObject* setup = world.CreateObject("MainSetup");
    setup->AddComponent<MainSetup>()->isMobile = options.isMobile();
    GameObject* ads = world.CreateObject("AdmobManager");
    ads->AddComponent<AdmobManager>();
    AddSoundManager(world);
}

}  // namespace kemora
