// Browser font lookup: the data package carries DejaVu Sans (regular and bold) under /fonts; there
// is no fontconfig on the web. The fallback fonts (Noto Sans Symbols 2 for signs; Symbola for
// emoji, drawn in the text's colour: the browser build's FreeType reads no colour bitmaps; Droid
// Sans Fallback for Chinese, Japanese and Korean) are 7.9 MB, more than the rest of the start
// download: the page fetches them once the game runs (web/kemora-web.js, kept by the service
// worker for offline starts) and writes each to /fonts as it lands. Until then DejaVu draws
// alone; each arrival lays the text out again.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/TextRenderer.h"

namespace kemora {

namespace {

// The fallback fonts, best first, by file name under /fonts.
constexpr const char* kSymbols = "NotoSansSymbols2-Regular.ttf";
constexpr const char* kEmoji = "Symbola.ttf";
constexpr const char* kHan = "DroidSansFallbackFull.ttf";

std::vector<std::string>& Arrived() {
    static auto* arrived = new std::vector<std::string>();
    return *arrived;
}

bool Known(const std::string& name) { return name == kSymbols || name == kEmoji || name == kHan; }

// Outside text (a file name, a browser's error) for a log line: printable ASCII, short.
std::string Printable(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p && out.size() < 120; ++p)
        out += (*p >= 0x20 && *p < 0x7F) ? *p : '?';
    return out;
}

}  // namespace

std::string TextRenderer::FindFontFile(const std::string& /*family*/, bool bold) {
    return bold ? "/fonts/DejaVuSans-Bold.ttf" : "/fonts/DejaVuSans.ttf";
}

std::vector<std::string> TextRenderer::FallbackFontFiles(char32_t, bool emoji) {
    // A character DejaVu lacks: the fonts are wanted now, if the page has not asked for them yet.
    static bool asked = false;
    if (!asked) {
        asked = true;
        EM_ASM({ if (Module.kemoraLoadFallbackFonts) Module.kemoraLoadFallbackFonts(); });
    }
    // The renderer takes the first of these that has the character; only fonts that arrived.
    const std::vector<const char*> wanted =
        emoji ? std::vector<const char*>{kEmoji} : std::vector<const char*>{kSymbols, kEmoji, kHan};
    std::vector<std::string> files;
    for (const char* name : wanted)
        if (std::find(Arrived().begin(), Arrived().end(), name) != Arrived().end())
            files.push_back(std::string("/fonts/") + name);
    return files;
}

}  // namespace kemora

extern "C" {
// The page wrote /fonts/<name> (bytes long).
EMSCRIPTEN_KEEPALIVE void kemora_web_font_arrived(const char* name, double bytes) {
    const std::string file = name ? name : "";
    if (!kemora::Known(file)) {
        kemora::Log::Warning("TEXT: ignored an unknown fallback font \"" + kemora::Printable(name) + "\"");
        return;
    }
    auto& arrived = kemora::Arrived();
    if (std::find(arrived.begin(), arrived.end(), file) != arrived.end()) return;
    arrived.push_back(file);
    char size[32];
    std::snprintf(size, sizeof size, "%.1f MB", bytes / 1e6);
    kemora::Log::Info("TEXT: fallback font " + file + " arrived (" + size + "); text is laid out again");
    kemora::TextRenderer::FallbackFontsChanged();
}
// The page could not fetch a fallback font: the game plays on with what it has.
EMSCRIPTEN_KEEPALIVE void kemora_web_font_failed(const char* name, const char* why) {
    kemora::Log::Error("TEXT: cannot fetch the fallback font " + kemora::Printable(name) + " (" +
                       kemora::Printable(why) + "); characters it would draw show as boxes until the next start");
}
}
