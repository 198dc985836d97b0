// UI and world-space text: lays out UTF-8 text (rich-text colour/bold runs, word wrap to a width,
// left/centre/right alignment) with SDL2_ttf and the font fontconfig finds ("DejaVu Sans" by
// default, with its bold face), renders it into a renderer texture and caches the result.
//
//   auto text = TextRenderer::Create(renderer);           // nullptr (log line) when no font
//   TextImage img = text->Render("Tuyết Nhi", {.size = 28, .color = white});
//   text->Draw("<color=red>Mới</color> chơi", style, box, VAlign::Middle); // UI pass, aligned in box
//   glm::ivec2 size = text->Measure("...", style);
//
// Cache: keyed by (text, style); least recently used textures are destroyed past the limit, and
// EndFrame (once a frame, after the present) drops those not drawn for a few seconds: a line of
// dialogue that has gone does not keep its texture (the driver's copy of it) for the rest of the
// scene. A repeated Render of the same text and style allocates nothing. Sizes are pixels. The
// renderer must outlive the TextRenderer.
//
// Fallback fonts: a character the main font lacks (emoji, Chinese, Japanese, Korean, other
// scripts) is drawn with the first font that has it — on the desktop the one fontconfig finds
// among the installed fonts (Debian's Noto fonts), in the browser one of the fonts packed under
// /fonts. A fallback font taller than the main one is drawn at the main one's height (a bitmap
// font such as Noto Color Emoji is scaled), on the main font's baseline. In the browser the
// fallback fonts arrive after the start: FallbackFontsChanged() (called as each one lands) makes
// every TextRenderer look the characters up again and lay its cached text out anew.
//
// Fonts: one open font per file (regular, bold) for the whole process, shared by every
// TextRenderer and switched to the size each layout asks for. A face and its shaping data cost
// about 0.2 MiB each, and the game asks for a dozen sizes; rendering at a size gives the same
// pixels and measures whichever sizes the face was at before (a switch only empties SDL_ttf's
// glyph cache).
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/platform/Renderer.h"
#include "engine/platform/TextAlign.h"

typedef struct _TTF_Font TTF_Font;

namespace kemora {

enum class VAlign : std::uint8_t { Top, Middle, Bottom };

struct TextStyle {
    int size = 24;                  // pixel size of the font
    Color color{};                  // default colour; <color> tags override per run
    TextAlign align = TextAlign::Left;
    int wrapWidth = 0;              // 0: no wrapping (only "\n" breaks lines)
    bool bold = false;
    bool rich = true;               // parse <color>/<b> tags
    float lineSpacing = 1.0f;
    bool operator==(const TextStyle&) const = default;
};

struct TextImage {
    TextureId texture = 0;  // 0 for empty text
    int width = 0;
    int height = 0;
};

class TextRenderer {
public:
    static std::unique_ptr<TextRenderer> Create(Renderer& renderer,
                                                const std::string& family = "DejaVu Sans",
                                                size_t cacheLimit = 256);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // The texture of the laid-out text (cached). Valid until evicted: use it this frame.
    TextImage Render(std::string_view text, const TextStyle& style);
    // Size the text takes when laid out with style (no texture made).
    glm::ivec2 Measure(std::string_view text, const TextStyle& style);
    // Renders and queues the text in the UI pass, placed in box by style.align and valign.
    void Draw(std::string_view text, const TextStyle& style, Rect box, VAlign valign = VAlign::Top,
              float alpha = 1.0f);

    // Ends a frame: textures not rendered in the last kIdleFrames frames are destroyed.
    void EndFrame();
    static constexpr std::uint64_t kIdleFrames = 2;

    size_t cachedCount() const { return entries_.size(); }
    void ClearCache();
    // Font file of a family through fontconfig; empty when none matches.
    static std::string FindFontFile(const std::string& family, bool bold);
    // Font files that may have a character the main font lacks, best first (the renderer takes
    // the first that has it); `emoji`: a character to be shown as a colour emoji.
    static std::vector<std::string> FallbackFontFiles(char32_t codePoint, bool emoji);
    // The set of fallback fonts has changed (one arrived): text already laid out is laid out again
    // at its next Render or Measure, by every TextRenderer of the process.
    static void FallbackFontsChanged();

    struct Face;  // an open font file, shared

private:
    struct Layout;
    // A stretch of text drawn with one font: the main one, or a fallback at its own size and scale.
    struct Piece {
        std::string text;
        int face = -1;  // -1: the main font; else an index into fallbacks_
    };
    struct FallbackFit {
        int fontSize = 0;   // the fallback's size for the main font's size
        float scale = 1;    // bitmap fonts: how much their glyphs shrink
        int dy = 0;         // baseline offset against the main font
    };
    void CatchUpWithFonts();
    void SplitByFace(std::string_view text, bool bold, std::vector<Piece>& out);
    int FaceFor(char32_t codePoint, bool bold, bool emoji, TTF_Font* main);
    TTF_Font* FallbackFont(int face, int size, FallbackFit& fit);
    int RunWidth(std::string_view text, int size, bool bold);
    TextRenderer(Renderer& renderer, std::string regular, std::string bold, size_t cacheLimit);
    TTF_Font* Font(int size, bool bold);
    void LayOut(std::string_view text, const TextStyle& style, Layout& out);
    TextImage RenderUncached(std::string_view text, const TextStyle& style);

    struct Entry {
        std::uint64_t hash;
        std::string text;
        TextStyle style;
        TextImage image;
        std::uint64_t lastFrame = 0;  // frame of the last Render
    };
    Renderer& renderer_;
    std::string regularPath_, boldPath_;
    size_t cacheLimit_;
    std::uint64_t frame_ = 0;
    std::uint64_t fontGeneration_ = 0;  // the fallback fonts' generation this cache was made with
    std::shared_ptr<Face> regular_, bold_;  // opened on first use
    std::vector<std::shared_ptr<Face>> fallbacks_;   // opened as characters need them
    std::unordered_map<std::string, int> fallbackIndex_;  // by file
    std::unordered_map<std::uint64_t, int> faceOf_;  // (code point, bold) -> Piece::face
    std::list<Entry> entries_;                  // most recently used first
    std::unordered_map<std::uint64_t, std::list<Entry>::iterator> index_;
};

}  // namespace kemora
