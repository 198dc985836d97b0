// Face photos in a real window (Xvfb): the game is played through the menu to a level twice,
// once with a photo for the man and once without; the photo's pixels must cover the place
// where his 3D head (dark hair) is drawn when there is no photo.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <glm/glm.hpp>

#include "tests/support/Screenshot.h"
#include "tests/support/TestImages.h"

namespace kemora {
namespace {

bool Purple(glm::ivec3 c) {  // the test photo's background, hue 4 of the face tool
    glm::ivec3 d = glm::abs(c - glm::ivec3(180, 150, 230));
    return d.x <= 25 && d.y <= 25 && d.z <= 25;
}
bool Hair(glm::ivec3 c) { return c.x < 90 && c.y < 80 && c.z < 80; }

int CountIn(const Shot& s, glm::ivec2 centre, int half, bool (*pred)(glm::ivec3)) {
    int n = 0;
    for (int y = std::max(0, centre.y - half); y < std::min(s.h, centre.y + half); ++y)
        for (int x = std::max(0, centre.x - half); x < std::min(s.w, centre.x + half); ++x) n += pred(s.At(x, y));
    return n;
}

// Level 7 opens with its chapter card, which the story waits under until it has been read; the
// shot is taken once it is gone.
Shot Play(const std::string& dir, bool photo) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/prefs.json") << R"({"AVATAR_SHOW": 1, "LEVEL_1": 7})";
    if (photo) testimg::WriteFile(dir + "/myAvatar.png", testimg::Png(testimg::Face(128, 128, 4)));
    const std::string png = dir + "/shot.png";
    const std::string cmd = std::string(KEMORA_BIN) + " --data-dir " + dir +
                            " --girl 1 --autoplay best --screenshot-after 18 " + png + " --seconds 18.5 > " + dir +
                            "/log.txt 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Shot s;
    EXPECT_TRUE(s.Load(png)) << png;
    return s;
}

TEST(FacePhotoRenderTest, TheMansPhotoSitsOnHisHead) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    char tmpl[] = "/tmp/kemora-faces-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    Shot with = Play(dir + "/photo", true);
    Shot without = Play(dir + "/none", false);
    ASSERT_EQ(with.w, 1280);
    ASSERT_EQ(without.w, 1280);

    glm::dvec2 sum(0);
    int n = 0;
    for (int y = 0; y < with.h; ++y)
        for (int x = 0; x < with.w; ++x)
            if (Purple(with.At(x, y))) {
                sum += glm::dvec2(x, y);
                ++n;
            }
    ASSERT_GT(n, 600) << "the photo is drawn at a readable size";
    const glm::ivec2 centre(sum / double(n));
    // Where the photo is, the run without it shows the man's head and hair.
    EXPECT_GT(CountIn(without, centre, 30, Hair), 150)
        << "photo centre " << centre.x << "," << centre.y << " is not on a head";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kemora
