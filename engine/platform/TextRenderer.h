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
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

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

private:
    struct Layout;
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
    std::unordered_map<int, TTF_Font*> fonts_;  // key: size * 2 + bold
    std::list<Entry> entries_;                  // most recently used first
    std::unordered_map<std::uint64_t, std::list<Entry>::iterator> index_;
};

}  // namespace kemora
