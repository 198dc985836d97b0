// Idle frames of a level search nothing: with a line held on screen (the player has not tapped
// yet) the world, the timeline, the bubbles and the scene renderer find what they need through
// what they kept, not by walking the scene again. A frame that walks the hierarchy, scans
// every object or tries every object's components shows up in the search counters.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/SceneSearches.h"
#include "engine/platform/NullRenderer.h"
#include "engine/platform/TextRenderer.h"
#include "engine/render/Camera.h"
#include "engine/draw/SceneRenderer.h"
#include "game/dialogue/ReadingSettings.h"
#include "game/progress/KemoraData.h"
#include "engine/core/Prefs.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// The main camera is asked for a dozen times a frame: among many objects it is found from the
// kept list (no component of another object is tried), follows a camera turned off, tagged
// elsewhere or destroyed, and finds one made later.
TEST(LevelSearchesTest, TheMainCameraIsKeptNotSearchedFor) {
    TestWorld tw;
    World& w = tw.world();
    for (int i = 0; i < 500; ++i) w.CreateObject("prop " + std::to_string(i));
    GameObject* plain = w.CreateObject("Side Camera");
    Camera* side = plain->AddComponent<Camera>();
    GameObject* tagged = w.CreateObject("Main Camera");
    tagged->tag = "MainCamera";
    Camera* main = tagged->AddComponent<Camera>();
    tw.Frames(1);
    EXPECT_EQ(Camera::main(), main);
    const uint64_t lookups0 = SceneSearches::lookups.load(), walks0 = SceneSearches::walks.load();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Camera::main(), main);
    EXPECT_EQ(SceneSearches::lookups.load() - lookups0, 0u);
    EXPECT_EQ(SceneSearches::walks.load() - walks0, 0u);

    main->SetEnabled(false);
    EXPECT_EQ(Camera::main(), side) << "a turned-off main camera falls back to the first active one";
    main->SetEnabled(true);
    tagged->SetActive(false);
    EXPECT_EQ(Camera::main(), side);
    tagged->SetActive(true);
    EXPECT_EQ(Camera::main(), main);
    w.Destroy(tagged);
    tw.Frames(1);
    EXPECT_EQ(Camera::main(), side) << "a destroyed main camera is dropped";
    GameObject* later = w.CreateObject("New Main Camera");
    later->tag = "MainCamera";
    Camera* fresh = later->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), fresh) << "a camera made later is found";
}

TEST(LevelSearchesTest, IdleLevelFramesSearchNothing) {
    struct Case {
        int girl, level;
    };
    const Case cases[] = {{1, 0}, {1, 33}, {2, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE("girl " + std::to_string(c.girl) + ", level " + std::to_string(c.level));
        Options options = ParseOptions({}).options;
        TestWorld tw;
        NullRenderer renderer;
        std::unique_ptr<TextRenderer> text = TextRenderer::Create(renderer);
        SceneRenderer scene(tw.world(), renderer, text.get());
        ReadingSettings::Force(ReadingMode::Tap);  // a typed line stays until the player taps
        Prefs::SetInt("GIRL_TYPE", c.girl);
        KemoraData::SetLevel(c.level);
        RegisterScenes(tw.world(), options);
        tw.world().LoadSceneNow(kLevelScene);
        bool held = false;
        for (int i = 0; i < 60 * 60 && !held; ++i) {
            tw.world().Step(kFrame);
            held = tw.LoggedContaining("READING: hold at");
        }
        ASSERT_TRUE(held) << "no line held the level within a minute";
        tw.Frames(30, kFrame);  // the hold settles: typing done, bubbles in place
        ASSERT_NE(Camera::main(), nullptr);

        const uint64_t walks0 = SceneSearches::walks.load(), lookups0 = SceneSearches::lookups.load();
        constexpr int kIdle = 120;
        tw.Frames(kIdle, kFrame);
        const uint64_t walks = SceneSearches::walks.load() - walks0;
        const double lookups = double(SceneSearches::lookups.load() - lookups0) / kIdle;
        const size_t objects = tw.world().ObjectCount();
        std::printf("idle: %llu walks, %.1f look-ups a frame, %zu objects\n",
                    static_cast<unsigned long long>(walks), lookups, objects);
        EXPECT_EQ(walks, 0u) << "an idle frame walked the scene";
        // Components ask their own objects for a neighbour (a few hundred look-ups a frame in
        // all); a scan that tries every object's components adds one per object at least.
        EXPECT_LT(lookups, double(objects) / 2) << "an idle frame tried components object by object";
        ReadingSettings::Force(std::nullopt);
    }
}

}  // namespace
}  // namespace kemora
