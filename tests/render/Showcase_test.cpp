// The showcase in a real window (Xvfb in CI): the program takes its own screenshot, and the
// pixels where the 3D scene, the sprite, the panel, a button and the text must be are checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <glm/glm.hpp>

#include "tests/support/Screenshot.h"

namespace kemora {
namespace {

// Pixels in a box close to a colour.
int Count(const Shot& s, int x0, int y0, int x1, int y1, glm::ivec3 c, int tolerance) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            glm::ivec3 d = glm::abs(s.At(x, y) - c);
            n += d.x <= tolerance && d.y <= tolerance && d.z <= tolerance;
        }
    return n;
}

bool Near(glm::ivec3 a, glm::ivec3 b, int tolerance = 6) {
    glm::ivec3 d = glm::abs(a - b);
    return d.x <= tolerance && d.y <= tolerance && d.z <= tolerance;
}

TEST(ShowcaseRenderTest, ScreenshotShowsTheSceneThePanelAndTheText) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    char tmpl[] = "/tmp/kemora-shot-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string png = dir + "/showcase.png";
    std::string cmd = std::string(KEMORA_BIN) + " --showcase --screenshot-after 1 " + png +
                      " --seconds 1.3 --data-dir " + dir + " > " + dir + "/log.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Shot s;
    ASSERT_TRUE(s.Load(png));
    ASSERT_EQ(s.w, 1280);
    ASSERT_EQ(s.h, 720);

    EXPECT_TRUE(Near(s.At(20, 700), {0xFF, 0xF1, 0xEA})) << "cream background";
    EXPECT_TRUE(Near(s.At(1240, 400), {0xFF, 0xFA, 0xF5})) << "panel face";
    EXPECT_TRUE(Near(s.At(1255, 400), {0xF4, 0xC6, 0xD0}, 30)) << "panel border";
    EXPECT_TRUE(Near(s.At(640, 212), {0xE8, 0x75, 0x8F})) << "rose button";
    EXPECT_TRUE(Near(s.At(900, 658), {0xE5, 0x48, 0x6A})) << "heart bar fill";
    EXPECT_TRUE(Near(s.At(1180, 658), {0xF3, 0xDC, 0xE1})) << "heart bar track";

    // The lit cube (rose, shaded) and sphere (honey): lit colours, not the background.
    glm::ivec3 cube = s.At(230, 300), sphere = s.At(440, 470);
    EXPECT_GT(cube.x - cube.y, 40) << "cube is rose";
    EXPECT_LT(cube.x, 0xF0) << "cube is shaded, not flat background";
    EXPECT_GT(sphere.x - sphere.z, 60) << "sphere is honey";
    // The heart sprite.
    EXPECT_TRUE(Near(s.At(170, 540), {0xE5, 0x48, 0x6A}, 40)) << "heart sprite";

    // Text: the bold title in dark rose, the Vietnamese line and the button labels.
    EXPECT_GT(Count(s, 820, 40, 1040, 90, {0xC9, 0x53, 0x6F}, 20), 600) << "title";
    EXPECT_GT(Count(s, 630, 100, 1230, 140, {0x4A, 0x24, 0x33}, 40), 800) << "Vietnamese line";
    // Diacritics sit above the letters: "ế", "ễ", "ê", "ớ", "ơ" put ink in the band over the
    // lowercase letters of that line.
    EXPECT_GT(Count(s, 630, 100, 1230, 110, {0x4A, 0x24, 0x33}, 60), 20) << "diacritics";
    EXPECT_GT(Count(s, 660, 212, 790, 245, {0xFF, 0xFF, 0xFF}, 10), 150) << "white button label";
    // The world-space speech bubble above the cube, with its text.
    EXPECT_TRUE(Near(s.At(290, 90), {0xFD, 0xE3, 0xE8})) << "bubble";
    EXPECT_GT(Count(s, 320, 70, 490, 110, {0x4A, 0x24, 0x33}, 40), 150) << "bubble text";
    std::filesystem::remove_all(dir);
}

TEST(ShowcaseRenderTest, HeadlessRunSaysThereIsNoWindowForAScreenshot) {
    char tmpl[] = "/tmp/kemora-shot-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string cmd = std::string(KEMORA_BIN) + " --headless --showcase --screenshot-after 0.1 " +
                      dir + "/x.png --seconds 0.5 --data-dir " + dir + " > " + dir + "/log.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.png"));
    std::ifstream log(dir + "/log.txt");
    std::string all((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(all.find("a headless run has none"), std::string::npos) << all;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kemora
