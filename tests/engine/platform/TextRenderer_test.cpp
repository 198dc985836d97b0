// Rich-text parsing, layout (wrap, measure) and the text texture cache, with the real font and the
// headless renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "engine/platform/NullRenderer.h"
#include "engine/platform/RichText.h"
#include "engine/platform/TextRenderer.h"

namespace kemora {
namespace {

// Follows text from markup to runs, to a wrapped and measured layout, to cached textures and quads
// placed in a box. The fixture's tests put a text renderer with a small cache over a NullRenderer,
// whose live texture count and sizes show what was made, reused or destroyed. The last test uses
// PixelKeeper instead, which stores the uploaded bytes, and compares text from shared fonts with
// text from fonts just opened.
const Color kWhite{1, 1, 1, 1};
const Color kRed = Color::Hex(0xFF0000);

TEST(RichText, SplitsRunsByTags) {
    struct Case {
        const char* markup;
        std::vector<TextRun> runs;
    };
    // Colour tags nest: when the inner one closes, z returns to the outer green. Eight hex digits
    // carry alpha, 80 being 128 of 255. A closing tag with nothing open is dropped and the text
    // around it joins into one run. Empty markup gives no runs at all.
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
        // The cache may hold 3 textures, few enough for a test to fill it. A fatal failure in
        // SetUp keeps the test body from running, so the tests use text_ unchecked.
        text_ = TextRenderer::Create(renderer_, "DejaVu Sans", 3);
        ASSERT_NE(text_, nullptr);
    }
    // Declared before text_ so that it is destroyed after it; the text renderer's textures belong
    // to this renderer.
    NullRenderer renderer_;
    std::unique_ptr<TextRenderer> text_;
};

TEST_F(TextRendererTest, FindsRegularAndBoldDejaVu) {
    // Only the file name is looked for, since the folder differs between systems. The regular name
    // does not occur in the bold one, so mixing up the two files fails.
    EXPECT_NE(TextRenderer::FindFontFile("DejaVu Sans", false).find("DejaVuSans.ttf"), std::string::npos);
    EXPECT_NE(TextRenderer::FindFontFile("DejaVu Sans", true).find("DejaVuSans-Bold.ttf"),
              std::string::npos);
}

TEST_F(TextRendererTest, WrapsAtWordsWithinWidth) {
    TextStyle style{.size = 24};
    glm::ivec2 one = text_->Measure("Tuyết Nhi", style);
    EXPECT_GT(one.x, 60);
    glm::ivec2 unwrapped = text_->Measure("Tuyết Nhi Diễm My An Nhiên", style);
    // Room for the first two words and 4 pixels more, which breaks the six words into three lines
    // of two.
    style.wrapWidth = one.x + 4;
    glm::ivec2 wrapped = text_->Measure("Tuyết Nhi Diễm My An Nhiên", style);
    EXPECT_LE(wrapped.x, style.wrapWidth);
    // Compared with another three-line text and not a pixel count, so the check does not depend on
    // the font's line height.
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
    // The second Render was answered from the cache, so no other texture was made.
    EXPECT_EQ(renderer_.liveTextures(), 1u);
    TextStyle red = style;
    red.color = kRed;
    TextImage b = text_->Render("Mới chơi", red);
    EXPECT_NE(b.texture, a.texture) << "colour is part of the key";
    // Fills the cache to its limit of 3; from oldest to newest use it now holds a, b and this
    // text.
    text_->Render("Hành trình", style);
    text_->Render("Mới chơi", style);  // a becomes most recent; b is now the oldest
    text_->Render("An Nhiên", style);  // limit 3: b goes
    EXPECT_EQ(text_->cachedCount(), 3u);
    EXPECT_EQ(renderer_.liveTextures(), 3u);
    EXPECT_EQ(renderer_.TextureSize(b.texture), glm::ivec2(0)) << "evicted texture destroyed";
    EXPECT_EQ(text_->Render("Mới chơi", style).texture, a.texture);
    // Texture 0 means there is nothing to draw, so callers must expect it for empty text.
    EXPECT_EQ(text_->Render("", style).texture, 0u);
}

// A text not drawn for a second (the typing effect's earlier prefixes, a line that has gone)
// loses its texture at the end of a frame; one drawn every frame keeps it.
TEST_F(TextRendererTest, TexturesNotDrawnForASecondAreDroppedAtTheEndOfAFrame) {
    TextStyle style{.size = 20};
    TextImage kept = text_->Render("Mới chơi", style);
    TextImage typed = text_->Render("Mới", style);
    // Only the first text is rendered here, so the other ages by one frame at each EndFrame. After
    // kIdleFrames of them it is just at the limit and still cached; the EndFrame after the loop
    // takes it over.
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
    // Draw submits a UI quad to the renderer, so it has to come between BeginFrame and EndFrame.
    renderer_.BeginFrame(800, 600, {});
    text_->Draw("Hành trình", style, {100, 100, 300, 80}, VAlign::Bottom);
    style.align = TextAlign::Center;
    text_->Draw("Hành trình", style, {100, 100, 300, 80}, VAlign::Middle);
    renderer_.EndFrame();
    const auto& ui = renderer_.frame().ui;
    ASSERT_EQ(ui.size(), 2u);
    const Rect& right = ui[0].quad.rect;
    // The box covers x 100..400 and y 100..180, which puts the right and bottom edges at 400 and
    // 180, and the middle at (250, 140).
    EXPECT_FLOAT_EQ(right.x + right.w, 400);
    EXPECT_FLOAT_EQ(right.y + right.h, 180);
    const Rect& centre = ui[1].quad.rect;
    EXPECT_NEAR(centre.x + centre.w / 2, 250, 0.5);
    EXPECT_NEAR(centre.y + centre.h / 2, 140, 0.5);
}


// A renderer that keeps every texture's pixels, to compare what the text renderer made.
class PixelKeeper final : public Renderer {
public:
    // Copies the pixels, 4 bytes each, so they stay readable after the caller's buffer is gone.
    // Ids count up from 1 and are not reused: 0 stays free for no texture, and an old id cannot
    // find another text's pixels.
    TextureId CreateTexture(int width, int height, const std::uint8_t* rgba) override {
        pixels_[next_].assign(rgba, rgba + size_t(width) * size_t(height) * 4);
        sizes_[next_] = {width, height};
        return next_++;
    }
    // Ignored, so Pixels gives what the texture was created with.
    void UpdateTexture(TextureId, int, int, const std::uint8_t*) override {}
    void DestroyTexture(TextureId id) override {
        pixels_.erase(id);
        sizes_.erase(id);
    }
    glm::ivec2 TextureSize(TextureId id) const override {
        auto it = sizes_.find(id);
        return it == sizes_.end() ? glm::ivec2(0) : it->second;
    }
    MeshId CreateMesh(const MeshData&) override { return 1; }
    void DestroyMesh(MeshId) override {}
    bool CaptureToPng(const std::string&) override { return false; }
    bool IsHeadless() const override { return true; }
    // An unknown or destroyed id gets an empty entry from operator[], which is why this is not
    // const. The reference ends when the texture is destroyed.
    const std::vector<std::uint8_t>& Pixels(TextureId id) { return pixels_[id]; }

protected:
    void Submit(const DrawList&, RenderStats&) override {}

private:
    std::map<TextureId, std::vector<std::uint8_t>> pixels_;
    std::map<TextureId, glm::ivec2> sizes_;
    TextureId next_ = 1;
};

// The fonts are opened once per file and switched to each layout's size: text laid out at a size
// after any other sizes, by any renderer sharing the font, gives the pixels and measures of a
// font freshly opened at that size.
TEST(TextRendererFonts, EverySizeGivesTheSamePixelsWhateverSizesCameBefore) {
    struct Case {
        const char* text;
        TextStyle style;
    };
    // Each case has a size of its own, so a font left at the size of the case before would change
    // the measures or the pixels.
    const Case cases[] = {
        {"Tuyết Nhi", {.size = 24}},
        {"Tuyết Nhi", {.size = 23}},
        {"<b>Mới</b> chơi — <color=red>Hành trình</color>", {.size = 30}},
        {"Anh có muốn làm người yêu em không?", {.size = 28, .wrapWidth = 200}},
        {"Ký ức ẮẰẲẴẶ ữựỳỵỷỹ", {.size = 64, .bold = true}},
        {"fi fl ffi …", {.size = 9}},
        {"Chương 33", {.size = 48, .align = TextAlign::Center, .lineSpacing = 1.3f}},
    };
    struct Seen {
        glm::ivec2 measure, size;
        std::vector<std::uint8_t> pixels;
    };
    // The pixels are copied into Seen, so a result outlives both the cached texture and its
    // keeper.
    auto see = [](TextRenderer& text, PixelKeeper& keeper, const Case& c) {
        TextImage img = text.Render(c.text, c.style);
        return Seen{text.Measure(c.text, c.style), {img.width, img.height}, keeper.Pixels(img.texture)};
    };
    std::vector<Seen> fresh;
    for (const Case& c : cases) {  // no other text renderer alive: each opens the fonts anew
        PixelKeeper keeper;
        auto text = TextRenderer::Create(keeper);
        ASSERT_NE(text, nullptr);
        fresh.push_back(see(*text, keeper, c));
        // Without this, two empty results would compare equal below and prove nothing.
        ASSERT_FALSE(fresh.back().pixels.empty()) << c.text;
    }
    PixelKeeper keeperA, keeperB;
    // Both stay alive through the rounds and share the opened fonts, so each one can find a size
    // the other has set.
    auto a = TextRenderer::Create(keeperA), b = TextRenderer::Create(keeperB);
    ASSERT_TRUE(a && b);
    const size_t n = std::size(cases);
    for (size_t round = 0; round < 2; ++round)
        for (size_t k = 0; k < n; ++k) {
            // With 7 cases a stride of 3 visits each once per round: 0, 3, 6, 2, 5, 1, 4, then 1,
            // 4, 0, 3, 6, 2, 5. If the number of cases becomes a multiple of 3, some are skipped.
            const size_t i = (k * 3 + round) % n;  // every case after a different one
            TextRenderer& text = (k + round) % 2 ? *a : *b;
            // Each keeper numbers its textures from 1, so an id must be looked up in the keeper of
            // the renderer that made it.
            PixelKeeper& keeper = &text == a.get() ? keeperA : keeperB;
            // Forces a new layout. Cases 1 and 4 meet the same renderer in both rounds and could
            // otherwise be answered from its cache.
            text.ClearCache();
            Seen now = see(text, keeper, cases[i]);
            EXPECT_EQ(now.measure, fresh[i].measure) << cases[i].text;
            EXPECT_EQ(now.size, fresh[i].size) << cases[i].text;
            // Compared inside EXPECT_TRUE so that a failure names the text and size without
            // printing pixel bytes.
            EXPECT_TRUE(now.pixels == fresh[i].pixels) << cases[i].text << " at " << cases[i].style.size;
        }
}

// Characters DejaVu lacks are drawn from a fallback font (the installed Noto fonts): emoji in
// colour, Chinese, Korean and Thai as letters rather than the boxes the main font gives, each at
// the line's height.
TEST(TextRendererFonts, CharactersTheMainFontLacksComeFromAFallback) {
    PixelKeeper keeper;
    auto text = TextRenderer::Create(keeper);
    ASSERT_NE(text, nullptr);
    const TextStyle style{.size = 28};
    struct Seen {
        glm::ivec2 size;
        std::vector<std::uint8_t> pixels;
    };
    auto see = [&](const std::string& s) {
        text->ClearCache();
        TextImage img = text->Render(s, style);
        return Seen{{img.width, img.height}, keeper.Pixels(img.texture)};
    };
    auto colourful = [](const Seen& seen) {
        size_t n = 0;
        for (size_t i = 0; i + 3 < seen.pixels.size(); i += 4) {
            const int r = seen.pixels[i], g = seen.pixels[i + 1], b = seen.pixels[i + 2];
            if (seen.pixels[i + 3] > 128 && std::max({std::abs(r - g), std::abs(g - b), std::abs(r - b)}) > 60) ++n;
        }
        return n;
    };
    const Seen latin = see("Minh");
    // Two characters of a private-use plane no font has: what a missing glyph looks like.
    const Seen boxes = see("\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBC");
    struct Case {
        const char* name;
        std::string text;
        bool colour;
    };
    const Case cases[] = {
        {"emoji", "😀🌸", true},
        {"a heart with the emoji selector", "❤️", true},
        {"Chinese", "你好", false},
        {"Korean", "안녕", false},
        {"Thai", "สวัสดี", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Seen seen = see(c.text);
        ASSERT_FALSE(seen.pixels.empty());
        EXPECT_EQ(seen.size.y, latin.size.y) << "drawn at the line's height";
        EXPECT_FALSE(seen.size == boxes.size && seen.pixels == boxes.pixels) << "drawn as boxes";
        if (c.colour) EXPECT_GT(colourful(seen), 20u) << "an emoji in colour";
        else EXPECT_EQ(colourful(seen), 0u) << "letters in the text's colour";
        EXPECT_EQ(text->Measure(c.text, style), seen.size) << "measured as drawn";
    }
    // Mixed in a Vietnamese line, the fallback pieces sit beside the main font's letters.
    const Seen mixed = see("Chào 小兰 😀!");
    EXPECT_EQ(mixed.size.y, latin.size.y);
    EXPECT_GT(colourful(mixed), 20u);
}

}  // namespace
}  // namespace kemora
