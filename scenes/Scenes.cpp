// Scene registration; each scene's builder lives in its own file.
#include "scenes/Scenes.h"

#include "engine/core/World.h"
#include "game/dialogue/TextLook.h"
#include "game/story/MemoryRun.h"
#include "scenes/LevelScene.h"
#include "scenes/MenuScene.h"
#include "scenes/ShowcaseScene.h"

namespace kemora {

const char* const kLevelSceneName = "GamePlay";

void RegisterScenes(World& world, const Options& options) {
    world.RegisterScene(kMenuScene, "MainMenu", [&options](World& w) {
        MemoryRun::End();  // home from a memory run: the real store, as it was
        textlook::Apply();
        BuildMenuScene(w, options);
    });
    world.RegisterScene(kLevelScene, kLevelSceneName, [&options](World& w) {
        textlook::Apply();
        BuildLevelScene(w, options);
    });
    world.RegisterScene(kShowcaseScene, kShowcaseSceneName, [](World& w) {
        textlook::Apply();
        BuildShowcaseScene(w);
    });
}

}  // namespace kemora
