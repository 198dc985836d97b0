// Face photos in a real window (Xvfb): the game is played through the menu to a level twice,
// once with a photo for the man and once without; the photo's pixels must cover the place
// where his 3D head (dark hair) is drawn when there is no photo. The photo is one vivid colour
// that nothing in the level has: only the middle of a photo shows, cut to the face's shape. Then the same with photos a
// phone or the web makes (WebP, HEIC, AVIF, made here with cwebp and heif-enc), picked through
// the settings panel's picker as a player picks them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/DataDir.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/services/FileDialog.h"
#include "engine/ui/Graphic.h"
#include "game/personal/AvatarPicker.h"
#include "game/progress/AvatarCache.h"
#include "game/progress/MainSetup.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestImages.h"

namespace kemora {
namespace {

constexpr glm::ivec3 kPhotoColour(40, 60, 230);
bool Purple(glm::ivec3 c) {  // the test photo's colour
    glm::ivec3 d = glm::abs(c - kPhotoColour);
    return d.x <= 25 && d.y <= 25 && d.z <= 25;
}

Bitmap SolidPhoto(int size) {
    Bitmap b;
    b.width = b.height = size;
    b.rgba.resize(size_t(size) * size_t(size) * 4);
    for (size_t i = 0; i < b.rgba.size(); i += 4) {
        b.rgba[i] = std::uint8_t(kPhotoColour.x);
        b.rgba[i + 1] = std::uint8_t(kPhotoColour.y);
        b.rgba[i + 2] = std::uint8_t(kPhotoColour.z);
        b.rgba[i + 3] = 255;
    }
    return b;
}
bool Hair(glm::ivec3 c) { return c.x < 90 && c.y < 80 && c.z < 80; }

int CountIn(const Shot& s, glm::ivec2 centre, int half, bool (*pred)(glm::ivec3)) {
    int n = 0;
    for (int y = std::max(0, centre.y - half); y < std::min(s.h, centre.y + half); ++y)
        for (int x = std::max(0, centre.x - half); x < std::min(s.w, centre.x + half); ++x) n += pred(s.At(x, y));
    return n;
}

// Picks `file` for the man's slot through a desktop picker in `dataDir`, frames running until the
// photo is decoded and stored.
void PickAsThePlayer(const std::string& dataDir, const std::string& file) {
    DataDir::Override(dataDir);
    Prefs::Close();
    AvatarCache::ClearAll();
    {
        World world;
        world.BeginBuild();
        world.CreateObject("MainSetup")->AddComponent<MainSetup>()->isMobile = false;
        GameObject* o = world.CreateObject("picker");
        auto* im = o->AddComponent<Image>();
        auto* picker = o->AddComponent<AvatarPicker>();
        picker->avatarType = Avatar::myAvatar;
        picker->avatarImage = im;
        world.EndBuild();
        setenv("KEMORA_PICK_FILE", file.c_str(), 1);
        picker->ChangeAvatar();
        FileDialog::Shared().Poll();
        for (int i = 0; i < 600000 && picker->importing(); ++i) {
            world.Step(1.0 / 60.0);
            usleep(500);
        }
        EXPECT_FALSE(picker->importing());
        unsetenv("KEMORA_PICK_FILE");
        AvatarCache::ClearAll();
        MainSetup::instance = nullptr;
    }
    Prefs::Close();
}

// Level 7 opens with its chapter card, which the story waits under until it has been read; the
// shot is taken once it is gone.
Shot Play(const std::string& dir, bool photo, const std::string& pick = "") {
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/prefs.json") << R"({"AVATAR_SHOW": 1, "LEVEL_1": 7})";
    if (photo && pick.empty()) testimg::WriteFile(dir + "/myAvatar.png", testimg::Png(SolidPhoto(128)));
    if (photo && !pick.empty()) {
        PickAsThePlayer(dir, pick);
        EXPECT_TRUE(std::filesystem::exists(dir + "/myAvatar.png")) << pick;
    }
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
    if (const char* keep = std::getenv("KEMORA_SHOTS"))
        std::filesystem::copy_file(dir + "/photo/shot.png", std::string(keep) + "/face-png.png",
                                   std::filesystem::copy_options::overwrite_existing);
    // Where the photo is, the run without it shows the man's head and hair.
    EXPECT_GT(CountIn(without, centre, 30, Hair), 150)
        << "photo centre " << centre.x << "," << centre.y << " is not on a head";
    std::filesystem::remove_all(dir);
}

// Where the purple photo shows in `with`; its pixel count in `n`.
glm::ivec2 PhotoCentre(const Shot& with, int& n) {
    glm::dvec2 sum(0);
    n = 0;
    for (int y = 0; y < with.h; ++y)
        for (int x = 0; x < with.w; ++x)
            if (Purple(with.At(x, y))) {
                sum += glm::dvec2(x, y);
                ++n;
            }
    return n ? glm::ivec2(sum / double(n)) : glm::ivec2(0);
}

TEST(FacePhotoRenderTest, WebpHeicAndAvifPhotosSitOnHisHead) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    Log::SetConsole(false);
    char tmpl[] = "/tmp/kemora-faces-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string png = dir + "/face.png";
    testimg::WriteFile(png, testimg::Png(SolidPhoto(256)));
    Shot without = Play(dir + "/none", false);
    struct Row {
        const char* name;
        std::string command;
        std::string file;
    };
    const Row rows[] = {
        {"WebP", "cwebp -quiet -q 90 " + png + " -o " + dir + "/face.webp", dir + "/face.webp"},
        {"HEIC", "heif-enc -q 90 " + png + " -o " + dir + "/face.heic", dir + "/face.heic"},
        // 4:2:2: Debian's libaom 3.6 stops on an assertion for some of heif-enc's other layouts.
        {"AVIF", "heif-enc -A -p chroma=422 -q 90 " + png + " -o " + dir + "/face.avif", dir + "/face.avif"},
    };
    // KEMORA_SHOTS=DIR keeps the screenshots to look at.
    const char* keep = std::getenv("KEMORA_SHOTS");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(std::system((row.command + " > /dev/null 2>&1").c_str()), 0)
            << row.command << " (tools/deps.sh installs the encoders)";
        const std::string play = dir + "/" + row.name;
        Shot with = Play(play, true, row.file);
        ASSERT_EQ(with.w, 1280);
        if (keep) std::filesystem::copy_file(play + "/shot.png", std::string(keep) + "/face-" + row.name + ".png",
                                             std::filesystem::copy_options::overwrite_existing);
        int n = 0;
        const glm::ivec2 centre = PhotoCentre(with, n);
        ASSERT_GT(n, 600) << "the photo is drawn at a readable size";
        EXPECT_GT(CountIn(without, centre, 30, Hair), 150)
            << "photo centre " << centre.x << "," << centre.y << " is not on a head";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kemora
