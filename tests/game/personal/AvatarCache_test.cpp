// The photo cache: lookups by path, files written later, eviction seen by widgets and the
// renderer, and bad files handled without a crash.
#include <filesystem>

#include "engine/platform/NullRenderer.h"
#include "engine/draw/SceneRenderer.h"
#include "tests/game/personal/PersonalFixture.h"

namespace kemora {
namespace {

TEST_F(PersonalTest, GetOfAnEmptyPathOrMissingFileYieldsNoneUntilTheFileIsWritten) {
    EXPECT_EQ(AvatarCache::Get(""), nullptr);
    const std::string path = DataDir::File("G1Avatar.png");
    EXPECT_EQ(AvatarCache::Get(path), nullptr);
    EXPECT_FALSE(AvatarCache::Contains(path));

    testimg::WriteFile(path, testimg::Png(testimg::Face(64, 48)));
    Sprite* s = AvatarCache::Get(path);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->texture()->width(), 64);
    EXPECT_EQ(s->rect(), glm::vec4(0, 0, 64, 48));
    EXPECT_EQ(s->pivot(), glm::vec2(0.5f));
    // Later lookups do not go back to the file.
    std::filesystem::remove(path);
    EXPECT_EQ(AvatarCache::Get(path), s);
}

TEST_F(PersonalTest, BadFilesGiveThePlaceholderTextureAndOneErrorLine) {
    // A PNG header claiming 60 million pixels, a truncated JPEG, and plain text.
    std::vector<std::uint8_t> png = testimg::Png(testimg::Face(16, 16));
    std::vector<std::uint8_t> huge = png;
    huge[16] = 0; huge[17] = 0; huge[18] = 0x27; huge[19] = 0x10;  // width 10000
    huge[20] = 0; huge[21] = 0; huge[22] = 0x17; huge[23] = 0x70;  // height 6000
    std::vector<std::uint8_t> jpeg = testimg::Jpeg(testimg::Face(200, 200));
    jpeg.resize(jpeg.size() / 3);
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
        {"oversized.png", huge}, {"truncated.png", jpeg}, {"text.png", {'h', 'e', 'l', 'l', 'o'}}};
    for (const auto& [name, bytes] : files) {
        tw.ClearLog();
        Sprite* s = AvatarCache::Get(Write(name, bytes));
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->texture()->width(), 2) << name;
        EXPECT_EQ(s->texture()->height(), 2) << name;
        EXPECT_EQ(tw.lines().size(), 1u) << name;
    }
}

TEST_F(PersonalTest, AnEvictedSpriteIsNeverDrawnAgainUntilTheWidgetReloads) {
    const std::string path = Write("CoupleManAvatar.png", testimg::Png(testimg::Face(32, 32)));
    GetName* label = MakeLabel(Avatar::CoupleMan, false, true);
    label->gameObject().GetComponent<RectTransform>()->sizeDelta = {200, 200};
    NullRenderer renderer;
    SceneRenderer scene(tw.world(), renderer, nullptr);
    tw.Step(0.05);
    scene.RenderFrame();
    const size_t drawnWithPhoto = renderer.frame().ui.size();
    ASSERT_GE(drawnWithPhoto, 1u);
    ASSERT_EQ(renderer.liveTextures(), 1u);

    AvatarCache::Remove(path);
    EXPECT_TRUE(label->avatar->sprite.expired());
    scene.RenderFrame();
    EXPECT_EQ(renderer.frame().ui.size(), drawnWithPhoto - 1);
    for (int i = 0; i < 120; ++i) scene.RenderFrame();  // the renderer purges now and then
    EXPECT_EQ(renderer.liveTextures(), 0u);  // the texture's upload went with it

    label->SetNAme();  // the next reload decodes the file again
    scene.RenderFrame();
    EXPECT_EQ(renderer.frame().ui.size(), drawnWithPhoto);
}

TEST_F(PersonalTest, ClearAllReleasesEverySprite) {
    Ref<Sprite> a = AvatarCache::Get(Write("x.png", testimg::Png(testimg::Face(4, 4))));
    Ref<Sprite> b = AvatarCache::Get(Write("y.png", testimg::Png(testimg::Face(4, 4))));
    ASSERT_TRUE(a && b);
    AvatarCache::ClearAll();
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(AvatarCache::Count(), 0u);
}

}  // namespace
}  // namespace kemora
