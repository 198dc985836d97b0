// Text layout and rendering with SDL2_ttf (FreeType + HarfBuzz shaping per run) into RGBA textures.
// Words are the units of wrapping; a word may span several colour runs ("<color=red>Mới</color>,").
#include "engine/platform/TextRenderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/RichText.h"

namespace kemora {

// Turns styled text into cached textures and queues them as UI quads. Draw calls Render, which
// looks the text up by hash and on a miss goes through RenderUncached: LayOut splits and wraps the
// text into segments, then each is rasterised and blended into one pixel buffer. entries_ runs
// from most to least recently used and index_ points into it, so both must change together.
// EndFrame advances the frame count that idle entries are judged by. Font files are opened on
// first use and shared between TextRenderers, including their current size.
struct TextRenderer::Layout {
    // One stretch of a line with a single colour and weight. x counts from the line's own left
    // edge; the alignment offset is added when rendering.
    struct Segment {
        std::string text;
        Color color;
        bool bold = false;
        int x = 0;
        int width = 0;
    };
    struct Line {
        std::vector<Segment> segments;
        int width = 0;
    };
    std::vector<Line> lines;
    int width = 0;
    int height = 0;
    int lineSkip = 0;
};

// One open font file. The last TextRenderer using it closes it (before its own TTF_Quit).
struct TextRenderer::Face {
    std::string path;
    TTF_Font* font = nullptr;  // nullptr when the file would not open (said once)
    int size = 0;              // the size it is set to now
    ~Face() {
        if (font) TTF_CloseFont(font);
    }
};

namespace {

// The faces open in the process, by file.
std::unordered_map<std::string, std::weak_ptr<TextRenderer::Face>>& OpenFaces() {
    // Never deleted, so the map is still there for a TextRenderer destroyed during static
    // destruction.
    static auto* faces = new std::unordered_map<std::string, std::weak_ptr<TextRenderer::Face>>();
    return *faces;
}

std::shared_ptr<TextRenderer::Face> ShareFace(const std::string& path, int size) {
    // Creates an empty slot for a new path. A slot whose face has been closed fails to lock and is
    // filled again below.
    std::weak_ptr<TextRenderer::Face>& known = OpenFaces()[path];
    if (auto face = known.lock()) return face;
    auto face = std::make_shared<TextRenderer::Face>();
    face->path = path;
    face->font = TTF_OpenFont(path.c_str(), size);
    if (!face->font) {
        Log::Error("TEXT: cannot open font " + path + ": " + TTF_GetError());
    } else {
        face->size = size;
        TTF_SetFontHinting(face->font, TTF_HINTING_LIGHT);
        TTF_SetFontDirection(face->font, TTF_DIRECTION_LTR);
    }
    // Stored even when opening failed, so others asking for the same path while this face lives
    // share the null font without a second attempt or log line. The weak pointer does not keep the
    // file open.
    known = face;
    return face;
}

// Mixes the style field by field, which keeps padding bytes in TextStyle out of the hash. Two
// texts may still share a value, so Render compares the full text and style before using an entry.
std::uint64_t Hash(std::string_view text, const TextStyle& s) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    mix(text.data(), text.size());
    mix(&s.size, sizeof s.size);
    mix(&s.color, sizeof s.color);
    mix(&s.align, sizeof s.align);
    mix(&s.wrapWidth, sizeof s.wrapWidth);
    mix(&s.bold, sizeof s.bold);
    mix(&s.rich, sizeof s.rich);
    mix(&s.lineSpacing, sizeof s.lineSpacing);
    return h;
}

// Returns 0 for empty text and also when SDL_ttf cannot measure it.
int TextWidth(TTF_Font* font, const std::string& text) {
    int w = 0, h = 0;
    if (text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

// Clamps first, then rounds to nearest: 0.5 becomes 127.5 and then 128.
std::uint8_t ToByte(float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

std::unique_ptr<TextRenderer> TextRenderer::Create(Renderer& renderer, const std::string& family,
                                                   size_t cacheLimit) {
    std::string regular = FindFontFile(family, false);
    if (regular.empty()) {
        Log::Error("TEXT: no font found for \"" + family + "\"; install fonts-dejavu-core");
        return nullptr;
    }
    std::string bold = FindFontFile(family, true);
    // With equal paths, ShareFace gives both weights the same face, so bold text is drawn with the
    // regular font.
    if (bold.empty()) bold = regular;
    // Comes after the font search, so the early return above has no initialisation to undo. Each
    // success here is paired with the TTF_Quit in the destructor.
    if (TTF_Init() != 0) {
        Log::Error(std::string("TEXT: SDL_ttf init failed: ") + TTF_GetError());
        return nullptr;
    }
    // At least one entry must fit: with a limit of 0, Render would evict the image it had just
    // made and return a destroyed texture.
    return std::unique_ptr<TextRenderer>(
        new TextRenderer(renderer, regular, bold, std::max<size_t>(cacheLimit, 1)));
}

TextRenderer::TextRenderer(Renderer& renderer, std::string regular, std::string bold,
                           size_t cacheLimit)
    : renderer_(renderer),
      regularPath_(std::move(regular)),
      boldPath_(std::move(bold)),
      cacheLimit_(cacheLimit) {
    index_.reserve(cacheLimit_ * 2);
}

// The faces are released by hand because members are destroyed after this body, and TTF_CloseFont
// has to run before TTF_Quit. The renderer must outlive this object, as ClearCache destroys
// textures through it.
TextRenderer::~TextRenderer() {
    ClearCache();
    regular_.reset();
    bold_.reset();
    TTF_Quit();
}

// Images returned by earlier Render calls refer to destroyed textures after this.
void TextRenderer::ClearCache() {
    for (Entry& e : entries_)
        if (e.image.texture) renderer_.DestroyTexture(e.image.texture);
    entries_.clear();
    index_.clear();
}

// Returns the shared font set to the wanted size, or null. The size belongs to the face, so the
// pointer is good for this size until someone asks for another size of the same file. Sizes
// outside 4 to 512 are clamped.
TTF_Font* TextRenderer::Font(int size, bool bold) {
    size = std::clamp(size, 4, 512);
    std::shared_ptr<Face>& face = bold ? bold_ : regular_;
    if (!face) face = ShareFace(bold ? boldPath_ : regularPath_, size);
    if (!face->font) return nullptr;
    // Compares with the size stored in the face, since another TextRenderer sharing it may have
    // changed it.
    if (face->size != size) {
        if (TTF_SetFontSize(face->font, size) != 0) {
            Log::Error("TEXT: cannot set " + face->path + " to size " + std::to_string(size) + ": " + TTF_GetError());
            return nullptr;
        }
        face->size = size;
    }
    return face->font;
}

// Works in three steps: cut the runs into words, fill lines with them, then merge each line into
// segments. Without a regular font, out stays empty with zero size, which makes RenderUncached
// return no image.
void TextRenderer::LayOut(std::string_view text, const TextStyle& style, Layout& out) {
    out = {};
    TTF_Font* regular = Font(style.size, false);
    if (!regular) return;
    std::vector<TextRun> runs = style.rich ? ParseRichText(text, style.color, style.bold)
                                           : std::vector<TextRun>{{std::string(text), style.color,
                                                                   style.bold}};
    // A line skip of 20 with lineSpacing 1.5 gives 30. The minimum of 1 keeps lines moving
    // downwards for tiny or negative spacing.
    out.lineSkip = std::max(1, int(std::lround(float(TTF_FontLineSkip(regular)) * style.lineSpacing)));

    // Split into words (runs of non-space bytes, possibly spanning colour runs), spaces and breaks.
    struct Fragment {
        std::string text;
        size_t run;
    };
    struct Word {
        std::vector<Fragment> fragments;
        int width = 0;
        bool space = false;
        bool newline = false;
    };
    std::vector<Word> words;
    for (size_t r = 0; r < runs.size(); ++r) {
        TTF_Font* font = Font(style.size, runs[r].bold);
        if (!font) font = regular;
        const std::string& s = runs[r].text;
        size_t i = 0;
        while (i < s.size()) {
            if (s[i] == '\n') {
                words.push_back({{}, 0, false, true});
                ++i;
                continue;
            }
            // Only ' ' separates words. A tab or a non-breaking space is part of the word around
            // it, so no wrap happens there.
            bool space = s[i] == ' ';
            size_t j = i;
            while (j < s.size() && s[j] != '\n' && (s[j] == ' ') == space) ++j;
            Fragment f{s.substr(i, j - i), r};
            int w = TextWidth(font, f.text);
            // Joins the pieces to one Word so that a wrap cannot fall where just the colour or
            // weight changes.
            bool glue = !space && !words.empty() && !words.back().space && !words.back().newline &&
                        i == 0;  // a word continued from the previous run
            if (glue) {
                words.back().fragments.push_back(std::move(f));
                words.back().width += w;
            } else {
                words.push_back({{std::move(f)}, w, space, false});
            }
            i = j;
        }
    }

    // Greedy line filling. Spaces where a line wraps are dropped; spaces an author put at the start
    // of the text or after "\n" are kept.
    std::vector<std::vector<const Word*>> lines(1);
    int lineWidth = 0;
    bool wrapped = false;
    const Word* pendingSpace = nullptr;
    // lines stores pointers into words, so nothing may be added to words from here on.
    for (const Word& w : words) {
        if (w.newline) {
            lines.emplace_back();
            lineWidth = 0;
            wrapped = false;
            pendingSpace = nullptr;
        } else if (w.space) {
            if (lines.back().empty() && !wrapped) {
                lines.back().push_back(&w);
                lineWidth += w.width;
            } else {
                // Held back until a word follows on the same line, so spaces before a line break
                // or at the end of the text add no width.
                pendingSpace = &w;
            }
        } else {
            int spaceW = pendingSpace ? pendingSpace->width : 0;
            // With wrapWidth 100, a line at 60 and a space of 5, a word of 35 still fits at
            // exactly 100, while one of 40 starts a new line. A word wider than wrapWidth is not
            // split; on an empty line it is placed as it is.
            if (style.wrapWidth > 0 && !lines.back().empty() &&
                lineWidth + spaceW + w.width > style.wrapWidth) {
                lines.emplace_back();
                lineWidth = 0;
                wrapped = true;
            } else if (pendingSpace) {
                lines.back().push_back(pendingSpace);
                lineWidth += spaceW;
            }
            lines.back().push_back(&w);
            lineWidth += w.width;
            pendingSpace = nullptr;
        }
    }

    // Merge fragments of one run on a line into segments, so each segment is shaped as a whole.
    for (const auto& lineWords : lines) {
        Layout::Line line;
        for (const Word* w : lineWords)
            for (const Fragment& f : w->fragments) {
                const TextRun& run = runs[f.run];
                if (!line.segments.empty() && line.segments.back().color == run.color &&
                    line.segments.back().bold == run.bold)
                    line.segments.back().text += f.text;
                else
                    line.segments.push_back({f.text, run.color, run.bold, 0, 0});
            }
        // Measured again instead of adding up word widths, because shaping a whole segment can
        // kern across word edges. line.width may therefore differ slightly from the sum used for
        // wrapping.
        for (Layout::Segment& seg : line.segments) {
            TTF_Font* font = Font(style.size, seg.bold);
            seg.x = line.width;
            seg.width = TextWidth(font ? font : regular, seg.text);
            line.width += seg.width;
        }
        out.width = std::max(out.width, line.width);
        out.lines.push_back(std::move(line));
    }
    // The last line counts with its full font height, not the skip: 3 lines with skip 30 and
    // height 24 give 2 * 30 + 24 = 84.
    out.height = (int(out.lines.size()) - 1) * out.lineSkip + TTF_FontHeight(regular);
}

glm::ivec2 TextRenderer::Measure(std::string_view text, const TextStyle& style) {
    // LayOut would report one line of height for empty text, so that case is answered here.
    if (text.empty()) return {0, 0};
    Layout layout;
    LayOut(text, style, layout);
    return {layout.width, layout.height};
}

TextImage TextRenderer::RenderUncached(std::string_view text, const TextStyle& style) {
    Layout layout;
    LayOut(text, style, layout);
    // Text without visible width, such as a lone newline, gets texture 0.
    if (layout.width <= 0 || layout.height <= 0) return {};
    int w = layout.width, h = layout.height;
    std::vector<std::uint8_t> pixels(size_t(w) * size_t(h) * 4, 0);
    for (size_t li = 0; li < layout.lines.size(); ++li) {
        const Layout::Line& line = layout.lines[li];
        // Places each line within the widest one: in a 200 pixel image, a 150 pixel line starts at
        // 25 when centred and at 50 when right-aligned.
        int offset = style.align == TextAlign::Left     ? 0
                     : style.align == TextAlign::Center ? (w - line.width) / 2
                                                        : w - line.width;
        int top = int(li) * layout.lineSkip;
        for (const Layout::Segment& seg : line.segments) {
            TTF_Font* font = Font(style.size, seg.bold);
            if (!font || seg.text.empty()) continue;
            // Opaque on purpose of the blend below, which multiplies in seg.color.a; passing it
            // here too would apply it twice.
            SDL_Color c{ToByte(seg.color.r), ToByte(seg.color.g), ToByte(seg.color.b), 255};
            SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, seg.text.c_str(), c);
            if (!rendered) continue;
            // Fixes the layout to one 32-bit value per pixel with alpha in the top byte, which the
            // shifts below depend on.
            SDL_Surface* surf = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(rendered);
            if (!surf) continue;
            SDL_LockSurface(surf);
            for (int y = 0; y < surf->h; ++y) {
                int dy = top + y;
                if (dy < 0 || dy >= h) continue;
                // Rows are stepped by pitch, in bytes, since a surface row may be padded beyond
                // its width.
                const auto* row = reinterpret_cast<const std::uint32_t*>(
                    static_cast<const std::uint8_t*>(surf->pixels) + size_t(y) * size_t(surf->pitch));
                for (int x = 0; x < surf->w; ++x) {
                    int dx = offset + seg.x + x;
                    if (dx < 0 || dx >= w) continue;
                    std::uint32_t p = row[x];
                    float a = float(p >> 24) / 255.0f * seg.color.a;
                    // Skipping empty pixels also keeps oa above zero for the division below.
                    if (a <= 0.0f) continue;
                    std::uint8_t* d = &pixels[(size_t(dy) * size_t(w) + size_t(dx)) * 4];
                    // "Over" in straight alpha, for glyphs that overhang into a neighbour.
                    float da = float(d[3]) / 255.0f;
                    // Half-opaque over half-opaque gives 0.5 + 0.5 * 0.5 = 0.75. The new colour
                    // then weighs 0.5 / 0.75 and the old one 0.25 / 0.75.
                    float oa = a + da * (1.0f - a);
                    const float src[3] = {float((p >> 16) & 0xFF), float((p >> 8) & 0xFF),
                                          float(p & 0xFF)};
                    for (int k = 0; k < 3; ++k)
                        d[k] = std::uint8_t(std::lround((src[k] * a + float(d[k]) * da * (1.0f - a)) / oa));
                    d[3] = ToByte(oa);
                }
            }
            SDL_UnlockSurface(surf);
            SDL_FreeSurface(surf);
        }
    }
    return {renderer_.CreateTexture(w, h, pixels.data()), w, h};
}

// The cache keeps ownership of the returned texture and destroys it on eviction, so callers must
// not destroy it themselves.
TextImage TextRenderer::Render(std::string_view text, const TextStyle& style) {
    if (text.empty()) return {};
    std::uint64_t h = Hash(text, style);
    auto found = index_.find(h);
    if (found != index_.end()) {
        Entry& e = *found->second;
        if (e.text == text && e.style == style) {
            // splice moves the node without invalidating iterators, so the one held in index_
            // remains correct.
            entries_.splice(entries_.begin(), entries_, found->second);  // most recent first
            e.lastFrame = frame_;
            return e.image;
        }
        // A hash collision: the old entry makes way.
        if (e.image.texture) renderer_.DestroyTexture(e.image.texture);
        entries_.erase(found->second);
        index_.erase(found);
    }
    TextImage image = RenderUncached(text, style);
    // An image without a texture is stored too, so blank text is not laid out again on each call.
    entries_.push_front({h, std::string(text), style, image, frame_});
    index_[h] = entries_.begin();
    // Evicts from the back. The new entry is at the front and the limit is at least 1, so it is
    // never the one removed.
    while (entries_.size() > cacheLimit_) {
        Entry& last = entries_.back();
        if (last.image.texture) renderer_.DestroyTexture(last.image.texture);
        index_.erase(last.hash);
        entries_.pop_back();
    }
    return image;
}

// Render moves each entry it uses to the front, so lastFrame never increases towards the back and
// the loop can stop at the first recent entry. An entry goes once more than kIdleFrames frames
// have ended since its last use.
void TextRenderer::EndFrame() {
    ++frame_;
    // Most recently used first: the idle ones are at the back.
    while (!entries_.empty() && entries_.back().lastFrame + kIdleFrames < frame_) {
        Entry& last = entries_.back();
        if (last.image.texture) renderer_.DestroyTexture(last.image.texture);
        index_.erase(last.hash);
        entries_.pop_back();
    }
}

// Aligns the whole image in the box; lines were aligned to each other when rendered. A 200 pixel
// image centred in a 300 pixel box moves right by 50, and one wider than the box hangs over both
// sides. Colour is already in the pixels, so the tint is white. alpha is not part of the cache
// key, so fading text reuses one texture.
void TextRenderer::Draw(std::string_view text, const TextStyle& style, Rect box, VAlign valign,
                        float alpha) {
    TextImage img = Render(text, style);
    if (!img.texture) return;
    float x = box.x, y = box.y;
    if (style.align == TextAlign::Center) x += (box.w - float(img.width)) * 0.5f;
    if (style.align == TextAlign::Right) x += box.w - float(img.width);
    if (valign == VAlign::Middle) y += (box.h - float(img.height)) * 0.5f;
    if (valign == VAlign::Bottom) y += box.h - float(img.height);
    // Whole pixels keep glyphs sharp (one texel per pixel).
    renderer_.DrawUi(UiQuad::Image({std::round(x), std::round(y), float(img.width), float(img.height)},
                                   img.texture, {1, 1, 1, alpha}));
}

}  // namespace kemora
