// Rich-text parsing, layout (wrap, measure) and the text texture cache, with the real font and the
// headless renderer.
#include <gtest/gtest.h>

#include "engine/platform/NullRenderer.h"
#include "engine/platform/RichText.h"
#include "engine/platform/TextRenderer.h"

namespace kemora {
namespace {

const Color kWhite{1, 1, 1, 1};
const Color kRed = Color::Hex(0xFF0000);

TEST(RichText, SplitsRunsByTags) {
    struct Case {
        const char* markup;
        std::vector<TextRun> runs;
    };
    const Case cases[] = {
        {"plain", {{"plain", kWhite, false}}},
        {"a <color=red>b</color> c", {{"a ", kWhite, false}, {"b", kRed, false}, {" c", kWhite, false}}},
        {"<color=#00FF00>x<color=\"blue\">y</color>z</color>",
         {{"x", Color::Hex(0x00FF00), false}, {"y", Color::Hex(0x0000FF), false},
          {"z", Color::Hex(0x00FF00), false}}},
        {"<b>Mới</b> chơi", {{"Mới", kWhite, true}, {" chơi", kWhite, false}}},
        {"<color=#FF000080>h</color>", {{"h", {1, 0, 0, 128.0f / 255.0f}, false}}},
        // Unknown tags and bad values stay as written.
        {"<i>x</i> <color=nope>y", {{"<i>x</i> <color=nope>y", kWhite, false}}},
        {"a</color>b", {{"ab", kWhite, false}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseRichText(c.markup, kWhite, false), c.runs) << c.markup;
    EXPECT_EQ(StripRichText("<color=red>Hành</color> trình"), "Hành trình");
}

class TextRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        text_ = TextRenderer::Create(renderer_, "DejaVu Sans", 3);
        ASSERT_NE(text_, nullptr);
    }
    NullRenderer renderer_;
    std::unique_ptr<TextRenderer> text_;
};

TEST_F(TextRendererTest, FindsRegularAndBoldDejaVu) {
    EXPECT_NE(TextRenderer::FindFontFile("DejaVu Sans", false).find("DejaVuSans.ttf"), std::string::npos);
    EXPECT_NE(TextRenderer::FindFontFile("DejaVu Sans", true).find("DejaVuSans-Bold.ttf"),
              std::string::npos);
}

TEST_F(TextRendererTest, WrapsAtWordsWithinWidth) {
    TextStyle style{.size = 24};
    glm::ivec2 one = text_->Measure("Tuyết Nhi", style);
    EXPECT_GT(one.x, 60);
    glm::ivec2 unwrapped = text_->Measure("Tuyết Nhi Diễm My An Nhiên", style);
    style.wrapWidth = one.x + 4;
    glm::ivec2 wrapped = text_->Measure("Tuyết Nhi Diễm My An Nhiên", style);
    EXPECT_LE(wrapped.x, style.wrapWidth);
    EXPECT_EQ(wrapped.y, text_->Measure("a\nb\nc", {.size = 24}).y) << "three lines";
    EXPECT_EQ(unwrapped.y, one.y);
    // Explicit line breaks and tags: tags take no room, "\n" makes a second line.
    EXPECT_EQ(text_->Measure("<color=red>Tuyết</color> Nhi", {.size = 24}).x, one.x);
    EXPECT_GT(text_->Measure("Tuyết\nNhi", {.size = 24}).y, one.y);
    EXPECT_GT(text_->Measure("Tuyết Nhi", {.size = 24, .bold = true}).x, one.x);
}

TEST_F(TextRendererTest, CachesTexturesAndEvictsLeastRecentlyUsed) {
    TextStyle style{.size = 20};
    TextImage a = text_->Render("Mới chơi", style);
    ASSERT_NE(a.texture, 0u);
    EXPECT_EQ(renderer_.TextureSize(a.texture), glm::ivec2(a.width, a.height));
    EXPECT_EQ(text_->Render("Mới chơi", style).texture, a.texture);
    EXPECT_EQ(renderer_.liveTextures(), 1u);
    TextStyle red = style;
    red.color = kRed;
    TextImage b = text_->Render("Mới chơi", red);
    EXPECT_NE(b.texture, a.texture) << "colour is part of the key";
    text_->Render("Hành trình", style);
    text_->Render("Mới chơi", style);  // a becomes most recent; b is now the oldest
    text_->Render("An Nhiên", style);  // limit 3: b goes
    EXPECT_EQ(text_->cachedCount(), 3u);
    EXPECT_EQ(renderer_.liveTextures(), 3u);
    EXPECT_EQ(renderer_.TextureSize(b.texture), glm::ivec2(0)) << "evicted texture destroyed";
    EXPECT_EQ(text_->Render("Mới chơi", style).texture, a.texture);
    EXPECT_EQ(text_->Render("", style).texture, 0u);
}

// A text not drawn for a second (the typing effect's earlier prefixes, a line that has gone)
// loses its texture at the end of a frame; one drawn every frame keeps it.
TEST_F(TextRendererTest, TexturesNotDrawnForASecondAreDroppedAtTheEndOfAFrame) {
    TextStyle style{.size = 20};
    TextImage kept = text_->Render("Mới chơi", style);
    TextImage typed = text_->Render("Mới", style);
    for (std::uint64_t f = 0; f < TextRenderer::kIdleFrames; ++f) {
        EXPECT_EQ(text_->Render("Mới chơi", style).texture, kept.texture);
        text_->EndFrame();
    }
    EXPECT_EQ(text_->cachedCount(), 2u) << "still within the second";
    EXPECT_EQ(text_->Render("Mới chơi", style).texture, kept.texture);
    text_->EndFrame();
    EXPECT_EQ(text_->cachedCount(), 1u);
    EXPECT_EQ(renderer_.liveTextures(), 1u);
    EXPECT_EQ(renderer_.TextureSize(typed.texture), glm::ivec2(0)) << "its texture destroyed";
    EXPECT_NE(text_->Render("Mới", style).texture, 0u) << "rendered again when it comes back";
}

TEST_F(TextRendererTest, DrawPlacesTextInBoxByAlignment) {
    TextStyle style{.size = 20, .align = TextAlign::Right};
    renderer_.BeginFrame(800, 600, {});
    text_->Draw("Hành trình", style, {100, 100, 300, 80}, VAlign::Bottom);
    style.align = TextAlign::Center;
    text_->Draw("Hành trình", style, {100, 100, 300, 80}, VAlign::Middle);
    renderer_.EndFrame();
    const auto& ui = renderer_.frame().ui;
    ASSERT_EQ(ui.size(), 2u);
    const Rect& right = ui[0].quad.rect;
    EXPECT_FLOAT_EQ(right.x + right.w, 400);
    EXPECT_FLOAT_EQ(right.y + right.h, 180);
    const Rect& centre = ui[1].quad.rect;
    EXPECT_NEAR(centre.x + centre.w / 2, 250, 0.5);
    EXPECT_NEAR(centre.y + centre.h / 2, 140, 0.5);
}

}  // namespace
}  // namespace kemora
