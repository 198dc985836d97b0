// Browser font lookup: the data package carries DejaVu Sans (regular and bold) and the fallback
// fonts (Symbola for emoji, drawn in the text's colour: the browser build's FreeType reads no
// colour bitmaps; Droid Sans Fallback for Chinese, Japanese and Korean; Noto Sans Symbols 2 for
// signs) under /fonts; there is no fontconfig on the web.
#include "engine/platform/TextRenderer.h"

namespace kemora {

std::string TextRenderer::FindFontFile(const std::string& /*family*/, bool bold) {
    return bold ? "/fonts/DejaVuSans-Bold.ttf" : "/fonts/DejaVuSans.ttf";
}

std::vector<std::string> TextRenderer::FallbackFontFiles(char32_t, bool emoji) {
    // The renderer takes the first of these that has the character.
    if (emoji) return {"/fonts/Symbola.ttf"};
    return {"/fonts/NotoSansSymbols2-Regular.ttf", "/fonts/Symbola.ttf", "/fonts/DroidSansFallbackFull.ttf"};
}

}  // namespace kemora
