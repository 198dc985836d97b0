// The stage sets are built without what the ground, the bands and the solid pieces in front
// always hide in the level's straight orthographic view. Drawn in a real window (Xvfb) over a
// clear colour no set uses, every place's set must still cover the whole screen — no seam or
// hole where a cut was made — from cameras placed as the levels place theirs (sizes 3.35 to 4.5,
// panned left and right, raised for the close shots).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/DataDir.h"
#include "engine/core/World.h"
#include "engine/platform/GLRenderer.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/draw/SceneRenderer.h"
#include "game/characters/StageSets.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

std::set<std::string> Places() {
    std::set<std::string> places;
    for (auto& e : std::filesystem::directory_iterator(ContentDir::File("places")))
        if (e.path().extension() == ".json") places.insert(e.path().stem().string());
    return places;
}

TEST(BackdropsTest, EveryPlaceCoversTheScreenWithNoHoleWhereItWasCut) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    auto window = Window::Create({});
    ASSERT_NE(window, nullptr);
    auto renderer = GLRenderer::Create(window->isGles());
    ASSERT_NE(renderer, nullptr);
    TestWorld tw;
    SceneRenderer scene(tw.world(), *renderer, nullptr);
    scene.SetDrawable(window->drawableWidth(), window->drawableHeight(), 1.0f);
    GameObject* camObj = tw.world().CreateObject("Camera");
    camObj->tag = "MainCamera";
    auto* cam = camObj->AddComponent<Camera>();
    cam->backgroundColor = {1.0f, 0.0f, 1.0f, 1.0f};  // magenta: no set has it

    struct View {
        float x, y, size;
    };
    const View views[] = {{0, 1.2f, 4.0f}, {7, 1.88f, 3.35f}, {-9, 1.2f, 4.5f}, {14, 2.4f, 3.35f}, {-4, 0.6f, 4.5f}};
    const std::set<std::string> places = Places();
    ASSERT_GE(places.size(), 20u);
    for (const std::string& place : places) {
        SCOPED_TRACE(place);
        std::optional<StageSet> set = LoadStageSet(place);
        ASSERT_TRUE(set.has_value());
        GameObject* holder = tw.world().CreateObject("holder");
        BuildStageSet(holder->transform(), *set);
        for (const View& v : views) {
            SCOPED_TRACE("camera at x " + std::to_string(v.x) + ", size " + std::to_string(v.size));
            camObj->transform().localPosition = {v.x, v.y, -10.0f};
            cam->orthographicSize = v.size;
            scene.RenderFrame();
            std::vector<std::uint8_t> rgba;
            int w = 0, h = 0;
            ASSERT_TRUE(renderer->ReadPixels(rgba, w, h));
            int holes = 0, firstX = -1, firstY = -1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
                    if (p[0] == 255 && p[1] == 0 && p[2] == 255) {
                        if (holes++ == 0) firstX = x, firstY = y;
                    }
                }
            EXPECT_EQ(holes, 0) << "first at " << firstX << ", " << firstY;
        }
        tw.world().Destroy(holder);
        tw.Frames(1);
    }
}

}  // namespace
}  // namespace kemora
