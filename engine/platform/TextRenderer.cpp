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

// Turns styled text into textures, keeps them in a cache and draws them as UI quads. Draw calls
// Render, which looks the text and style up by hash and on a miss has LayOut break the text into
// lines and RenderUncached blend the glyphs into one RGBA image. SplitByFace sends characters the
// main font lacks, and emoji, to fallback fonts, for measuring and drawing alike. Font handles are
// shared and resized in place, so a handle must be fetched again at the wanted size before use.
// EndFrame ages the cache.
struct TextRenderer::Layout {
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
    // A fallback's fit to each main font size it met, by (main size, bold).
    std::unordered_map<int, FallbackFit> fits;
    ~Face() {
        if (font) TTF_CloseFont(font);
    }
};

namespace {

// Bumped each time a fallback font becomes available; the main thread alone lays out text.
std::uint64_t& FontGeneration() {
    static std::uint64_t generation = 0;
    return generation;
}

// The faces open in the process, by file.
std::unordered_map<std::string, std::weak_ptr<TextRenderer::Face>>& OpenFaces() {
    static auto* faces = new std::unordered_map<std::string, std::weak_ptr<TextRenderer::Face>>();
    return *faces;
}

// The map holds weak references, so a face closes with its last user and is reopened on the next
// request. A file that fails to open still yields a Face, with a null font; while someone holds
// it, the open is not retried and the error not repeated.
std::shared_ptr<TextRenderer::Face> ShareFace(const std::string& path, int size) {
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
    known = face;
    return face;
}

// 64-bit FNV-1a over the text and the style, field by field so that any padding bytes stay out of
// it. Two different inputs may still meet in one value, which is why Render compares the text and
// style themselves.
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

// An empty text or a failed measurement counts as width 0.
int TextWidth(TTF_Font* font, const std::string& text) {
    int w = 0, h = 0;
    if (text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

// The code point at text[i] (advancing i); a broken sequence reads as U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length, 0 for a byte that cannot lead. For C3 A9, C3 >> 5
    // is 6, so n is 2; the lead gives 3, and (3 << 6) | 0x29 is U+00E9.
    const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Moves on by a single byte for a bad lead or a sequence cut off by the end, so callers always
    // make progress and the read below stays inside the text.
    if (n == 0 || i + static_cast<size_t>(n) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
    i += static_cast<size_t>(n);
    return cp;
}

// Characters that belong to the one before them (joiners, variation selectors, skin tones,
// combining marks, keycaps, tag characters): drawn with the same font.
bool JoinsPrevious(char32_t c) {
    return c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0x0300 && c <= 0x036F) || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F);
}

// Pictographs shown as emoji by default (faces, hearts, flowers, food, flags...).
bool IsEmoji(char32_t c) { return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x1F1E6 && c <= 0x1F1FF); }

std::uint8_t ToByte(float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

// Returns null, after a log line, when no regular font is found or SDL_ttf does not start. The
// object is built only after TTF_Init succeeded, because its destructor calls TTF_Quit. The cache
// limit is raised to at least 1 so that the entry Render has just added survives its own trimming.
std::unique_ptr<TextRenderer> TextRenderer::Create(Renderer& renderer, const std::string& family,
                                                   size_t cacheLimit) {
    std::string regular = FindFontFile(family, false);
    if (regular.empty()) {
        Log::Error("TEXT: no font found for \"" + family + "\"; install fonts-dejavu-core");
        return nullptr;
    }
    std::string bold = FindFontFile(family, true);
    if (bold.empty()) bold = regular;
    if (TTF_Init() != 0) {
        Log::Error(std::string("TEXT: SDL_ttf init failed: ") + TTF_GetError());
        return nullptr;
    }
    return std::unique_ptr<TextRenderer>(
        new TextRenderer(renderer, regular, bold, std::max<size_t>(cacheLimit, 1)));
}

TextRenderer::TextRenderer(Renderer& renderer, std::string regular, std::string bold,
                           size_t cacheLimit)
    : renderer_(renderer),
      regularPath_(std::move(regular)),
      boldPath_(std::move(bold)),
      cacheLimit_(cacheLimit),
      fontGeneration_(FontGeneration()) {
    index_.reserve(cacheLimit_ * 2);
}

// The cached textures are given back through renderer_, so the renderer must outlive this object.
TextRenderer::~TextRenderer() {
    ClearCache();
    regular_.reset();
    bold_.reset();
    fallbacks_.clear();  // every face closes before SDL_ttf lets go of FreeType
    TTF_Quit();
}

void TextRenderer::FallbackFontsChanged() { ++FontGeneration(); }

// Runs at the start of Measure and Render, before a layout or cached image is used. Each
// TextRenderer remembers the generation it last saw, so one bump reaches every one of them at its
// next call.
void TextRenderer::CatchUpWithFonts() {
    if (fontGeneration_ == FontGeneration()) return;
    fontGeneration_ = FontGeneration();
    // Characters no font had may have one now; what was drawn as boxes is drawn again.
    faceOf_.clear();
    ClearCache();
}

// Image ids returned by Render die with their entries, so a TextImage must not be kept across
// this.
void TextRenderer::ClearCache() {
    for (Entry& e : entries_)
        if (e.image.texture) renderer_.DestroyTexture(e.image.texture);
    entries_.clear();
    index_.clear();
}

// Opens the face on first use and then resizes that one handle. The result has the asked size only
// until the next call with another size, possibly from another TextRenderer sharing the file.
// Sizes are held to 4..512; null means the file did not open or the size could not be set.
TTF_Font* TextRenderer::Font(int size, bool bold) {
    size = std::clamp(size, 4, 512);
    std::shared_ptr<Face>& face = bold ? bold_ : regular_;
    if (!face) face = ShareFace(bold ? boldPath_ : regularPath_, size);
    if (!face->font) return nullptr;
    if (face->size != size) {
        if (TTF_SetFontSize(face->font, size) != 0) {
            Log::Error("TEXT: cannot set " + face->path + " to size " + std::to_string(size) + ": " + TTF_GetError());
            return nullptr;
        }
        face->size = size;
    }
    return face->font;
}

// Returns an index into fallbacks_, or -1 for the main font, which also stands for a character no
// font has. The answer is remembered, -1 included, until the fonts change. The two low bits of the
// key hold bold and emoji: U+1F600 as a regular emoji is 0x1F600 * 4 + 2 = 0x7D802.
int TextRenderer::FaceFor(char32_t cp, bool bold, bool emoji, TTF_Font* main) {
    const std::uint64_t key = (std::uint64_t(cp) << 2) | (bold ? 1u : 0u) | (emoji ? 2u : 0u);
    if (auto it = faceOf_.find(key); it != faceOf_.end()) return it->second;
    int face = -1;
    // An emoji is drawn in colour even where the main font has a plain outline of it.
    if (emoji || !TTF_GlyphIsProvided32(main, cp)) {
        for (const std::string& file : FallbackFontFiles(cp, emoji)) {
            auto known = fallbackIndex_.find(file);
            int index;
            if (known != fallbackIndex_.end()) {
                index = known->second;
            } else {
                index = int(fallbacks_.size());
                // A file that would not open gets its slot too, so its index stays known and it is
                // passed over by the null check below. FallbackFont sets the real size before the
                // face is used for text.
                fallbacks_.push_back(ShareFace(file, 16));
                fallbackIndex_[file] = index;
            }
            TTF_Font* f = fallbacks_[size_t(index)]->font;
            if (f && TTF_GlyphIsProvided32(f, cp)) {
                face = index;
                break;
            }
        }
    }
    faceOf_[key] = face;
    return face;
}

void TextRenderer::SplitByFace(std::string_view text, bool bold, std::vector<Piece>& out) {
    out.clear();
    // Only glyph coverage matters here, so the size the regular face already has is reused.
    TTF_Font* main = Font(regular_ ? regular_->size : 16, bold);
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!main || ascii) {  // the main font has every ASCII letter: the usual case, one piece
        out.push_back({std::string(text), -1});
        return;
    }
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const char32_t cp = NextCodePoint(text, i);
        int face = -1;
        // A joiner or modifier stays with the face of the character before it; in another piece it
        // could not be shaped together with it.
        if (JoinsPrevious(cp) && !out.empty()) {
            face = out.back().face;
        } else if (cp >= 0x80) {
            // Peeks with a copy of the position, so the selector itself is still read on the next
            // round. U+2764 lies outside the IsEmoji range, but followed by U+FE0F it is looked up
            // as an emoji.
            size_t next = i;
            const bool selector = next < text.size() && NextCodePoint(text, next) == 0xFE0F;
            face = FaceFor(cp, bold, IsEmoji(cp) || selector, main);
        }
        // Neighbours with one face share a piece: a letter, an emoji and a letter make three
        // pieces, two letters make one.
        if (out.empty() || out.back().face != face) out.push_back({std::string(), face});
        out.back().text.append(text.substr(start, i - start));
    }
}

// Returns the fallback set to its fitted size and fills in how to place it: scale for the rendered
// image and dy for its top. The fit is measured against the regular weight and kept by size. Null
// when either font is unavailable or the size cannot be set.
TTF_Font* TextRenderer::FallbackFont(int face, int size, FallbackFit& fit) {
    size = std::clamp(size, 4, 512);
    TTF_Font* main = Font(size, false);
    Face& f = *fallbacks_[size_t(face)];
    if (!main || !f.font) return nullptr;
    auto setSize = [&f](int s) {
        if (f.size == s) return true;
        if (TTF_SetFontSize(f.font, s) != 0) return false;
        f.size = s;
        return true;
    };
    auto known = f.fits.find(size);
    if (known == f.fits.end()) {
        // Fit once per size: a fallback as tall as the main font, on its baseline.
        FallbackFit made;
        made.fontSize = size;
        const int mainHeight = std::max(1, TTF_FontHeight(main));
        if (setSize(size)) {
            const int height = TTF_FontHeight(f.font);
            // Up to a tenth taller is accepted as it is. With size 16, a main height of 20 and a
            // fallback height of 30, the limit is 22, so the size becomes 16 * 20 / 30 = 10. If
            // the height does not drop, the size is put back and the image is scaled by 20 / 30
            // instead.
            if (height > mainHeight + mainHeight / 10) {
                const int smaller = std::max(4, size * mainHeight / std::max(1, height));
                if (setSize(smaller) && TTF_FontHeight(f.font) < height) {
                    made.fontSize = smaller;
                } else {
                    setSize(size);
                    made.scale = float(mainHeight) / float(height);  // a font of one size
                }
            }
        }
        setSize(made.fontSize);
        // Lines up the baselines: a main ascent of 15 and a scaled fallback ascent of 12 move the
        // fallback down by 3.
        made.dy = TTF_FontAscent(main) - int(std::lround(float(TTF_FontAscent(f.font)) * made.scale));
        known = f.fits.emplace(size, made).first;
    }
    fit = known->second;
    // Needed even when the fit was already known, because the face may have been left at another
    // size by an earlier call.
    if (!setSize(fit.fontSize)) return nullptr;
    return f.font;
}

// Splits the text just as RenderUncached does, so the measured line matches the drawn one. A piece
// whose fallback is unavailable adds no width and is not drawn either.
int TextRenderer::RunWidth(std::string_view text, int size, bool bold) {
    TTF_Font* main = Font(size, bold);
    if (!main) return 0;
    std::vector<Piece> pieces;
    SplitByFace(text, bold, pieces);
    int width = 0;
    for (const Piece& piece : pieces) {
        if (piece.face < 0) {
            // Fetched again because SplitByFace and FallbackFont may have resized the shared face
            // since.
            width += TextWidth(Font(size, bold), piece.text);
            continue;
        }
        FallbackFit fit;
        if (TTF_Font* f = FallbackFont(piece.face, size, fit))
            width += int(std::lround(float(TextWidth(f, piece.text)) * fit.scale));
    }
    return width;
}

// Cuts the runs into words, fills lines with them, then joins each line's text into segments with
// positions. Without a regular font the result stays empty, with zero width and height, which
// RenderUncached takes as nothing to draw.
void TextRenderer::LayOut(std::string_view text, const TextStyle& style, Layout& out) {
    out = {};
    TTF_Font* regular = Font(style.size, false);
    if (!regular) return;
    std::vector<TextRun> runs = style.rich ? ParseRichText(text, style.color, style.bold)
                                           : std::vector<TextRun>{{std::string(text), style.color,
                                                                   style.bold}};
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
            bool space = s[i] == ' ';
            size_t j = i;
            while (j < s.size() && s[j] != '\n' && (s[j] == ' ') == space) ++j;
            Fragment f{s.substr(i, j - i), r};
            int w = space ? TextWidth(font, f.text) : RunWidth(f.text, style.size, runs[r].bold);
            // Only the first piece of a run can continue a word, since within a run words are
            // parted by spaces or breaks. In "<b>Hi</b>, you" the comma joins "Hi" as a second
            // fragment, so it cannot wrap onto a line by itself.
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
    // The lines keep pointers into words, so words must not grow from here on.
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
                // Held back until a word follows on the same line, so spaces before a break or at
                // the end of the text add no width.
                pendingSpace = &w;
            }
        } else {
            int spaceW = pendingSpace ? pendingSpace->width : 0;
            // With wrapWidth 100, a line of 60, a space of 5 and a word of 40 make 105, so the
            // word starts a new line and the space is dropped. A word too wide for any line is
            // placed whole on an empty one. A wrapWidth of 0 or less turns wrapping off.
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
        // Measured anew instead of adding up the word widths, because shaping a joined segment can
        // give another width than its parts.
        for (Layout::Segment& seg : line.segments) {
            seg.x = line.width;
            seg.width = RunWidth(seg.text, style.size, seg.bold);
            line.width += seg.width;
        }
        out.width = std::max(out.width, line.width);
        out.lines.push_back(std::move(line));
    }
    // The last line takes the full font height, not a line skip: 3 lines with skip 20 and height
    // 24 give 2 * 20 + 24 = 64. An empty line counts like any other.
    out.height = (int(out.lines.size()) - 1) * out.lineSkip + TTF_FontHeight(regular);
}

// Lays the text out on each call without using the cache.
glm::ivec2 TextRenderer::Measure(std::string_view text, const TextStyle& style) {
    if (text.empty()) return {0, 0};
    CatchUpWithFonts();
    Layout layout;
    LayOut(text, style, layout);
    return {layout.width, layout.height};
}

// Makes a new texture each time and leaves it to the caller to destroy; Render does so through its
// cache. The image is as wide as the widest line, not as wrapWidth.
TextImage TextRenderer::RenderUncached(std::string_view text, const TextStyle& style) {
    Layout layout;
    LayOut(text, style, layout);
    if (layout.width <= 0 || layout.height <= 0) return {};
    int w = layout.width, h = layout.height;
    std::vector<std::uint8_t> pixels(size_t(w) * size_t(h) * 4, 0);
    for (size_t li = 0; li < layout.lines.size(); ++li) {
        const Layout::Line& line = layout.lines[li];
        // In an image 100 wide, a line of 60 starts at 20 when centred and at 40 when
        // right-aligned.
        int offset = style.align == TextAlign::Left     ? 0
                     : style.align == TextAlign::Center ? (w - line.width) / 2
                                                        : w - line.width;
        int top = int(li) * layout.lineSkip;
        for (const Layout::Segment& seg : line.segments) {
            if (seg.text.empty()) continue;
            std::vector<Piece> pieces;
            SplitByFace(seg.text, seg.bold, pieces);
            int pieceX = 0;
            for (const Piece& piece : pieces) {
                FallbackFit fit;
                TTF_Font* font = piece.face < 0 ? Font(style.size, seg.bold) : FallbackFont(piece.face, style.size, fit);
                if (!font) continue;
                // Rendered opaque, because the segment's own alpha is multiplied in per pixel
                // below and must count only once.
                SDL_Color c{ToByte(seg.color.r), ToByte(seg.color.g), ToByte(seg.color.b), 255};
                SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, piece.text.c_str(), c);
                if (!rendered) continue;
                // One known layout lets the loop below pick out alpha and colours by shifting, for
                // plain and coloured glyphs alike.
                SDL_Surface* surf = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
                SDL_FreeSurface(rendered);
                if (!surf) continue;
                if (fit.scale < 1.0f) {
                    // A bitmap font (colour emoji) comes at its one size: shrink it to the line.
                    const int sw = std::max(1, int(std::lround(float(surf->w) * fit.scale)));
                    const int sh = std::max(1, int(std::lround(float(surf->h) * fit.scale)));
                    SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, sw, sh, 32, SDL_PIXELFORMAT_ARGB8888);
                    if (small && SDL_SoftStretchLinear(surf, nullptr, small, nullptr) == 0) {
                        SDL_FreeSurface(surf);
                        surf = small;
                    } else if (small) {
                        SDL_FreeSurface(small);
                    }
                }
                const int x0 = offset + seg.x + pieceX;
                const int y0 = top + fit.dy;
                // Main-font pieces advance by their measured width, as in RunWidth; a fallback
                // advances by its image width after any shrinking.
                pieceX += piece.face < 0 ? TextWidth(font, piece.text) : surf->w;
                SDL_LockSurface(surf);
                for (int y = 0; y < surf->h; ++y) {
                    int dy = y0 + y;
                    if (dy < 0 || dy >= h) continue;
                    const auto* row = reinterpret_cast<const std::uint32_t*>(
                        static_cast<const std::uint8_t*>(surf->pixels) + size_t(y) * size_t(surf->pitch));
                    for (int x = 0; x < surf->w; ++x) {
                        int dx = x0 + x;
                        if (dx < 0 || dx >= w) continue;
                        std::uint32_t p = row[x];
                        float a = float(p >> 24) / 255.0f * seg.color.a;
                        if (a <= 0.0f) continue;
                        std::uint8_t* d = &pixels[(size_t(dy) * size_t(w) + size_t(dx)) * 4];
                        // "Over" in straight alpha, for glyphs that overhang into a neighbour.
                        float da = float(d[3]) / 255.0f;
                        // Dividing by oa below keeps the colour straight, not premultiplied; a is
                        // above 0 here, so oa is too. With a and da both 0.5, oa is 0.75, and 200
                        // over 100 gives (100 + 25) / 0.75, rounded to 167.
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
    }
    return {renderer_.CreateTexture(w, h, pixels.data()), w, h};
}

// The cache owns the texture, so the returned image is good only while its entry lives: ask again
// each frame instead of keeping it. A result without a texture is cached too, so a text that
// cannot be drawn is not laid out again on every call.
TextImage TextRenderer::Render(std::string_view text, const TextStyle& style) {
    if (text.empty()) return {};
    CatchUpWithFonts();
    std::uint64_t h = Hash(text, style);
    auto found = index_.find(h);
    if (found != index_.end()) {
        Entry& e = *found->second;
        if (e.text == text && e.style == style) {
            // Splicing moves the list node without invalidating iterators, so index_ still points
            // at the right entry. EndFrame and the trimming below rely on this order.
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
    entries_.push_front({h, std::string(text), style, image, frame_});
    index_[h] = entries_.begin();
    // The new entry is at the front and the limit is at least 1, so trimming from the back never
    // reaches the image about to be returned.
    while (entries_.size() > cacheLimit_) {
        Entry& last = entries_.back();
        if (last.image.texture) renderer_.DestroyTexture(last.image.texture);
        index_.erase(last.hash);
        entries_.pop_back();
    }
    return image;
}

// Meant to be called once per frame, since idle time is counted in these calls. An entry last used
// in frame 10 goes when frame_ passes 10 + kIdleFrames. Because each use moves an entry to the
// front, the loop can stop at the first one that is recent enough.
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

// The box only places the image; it neither wraps nor clips it. Centred text 140 wide in a box of
// 100 starts 20 to the left of the box. Alpha goes into the quad's tint and not into the style, so
// fading a text reuses one cached texture.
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
