// Desktop font lookup through fontconfig (the browser build embeds its font instead).
#include <fontconfig/fontconfig.h>

#include "engine/platform/TextRenderer.h"

namespace kemora {

// Returns the file of the closest match, which may belong to another family when the wanted one is
// not installed; empty when fontconfig cannot start or finds no file.
std::string TextRenderer::FindFontFile(const std::string& family, bool bold) {
    if (!FcInit()) return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    if (match) {
        // The string belongs to the match, so it is copied into path before the match is
        // destroyed.
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

std::vector<std::string> TextRenderer::FallbackFontFiles(char32_t codePoint, bool emoji) {
    // Character set first in fontconfig's match order: the best installed font that has the
    // character (Noto Color Emoji for emoji, Noto Sans CJK for Chinese, Japanese and Korean,
    // the Noto Sans family of a script for the rest), when any has it.
    std::vector<std::string> files;
    if (!FcInit()) return files;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* set = FcCharSetCreate();
    FcCharSetAddChar(set, static_cast<FcChar32>(codePoint));
    FcPatternAddCharSet(pattern, FC_CHARSET, set);
    if (emoji) FcPatternAddBool(pattern, FC_COLOR, FcTrue);  // a colour font first for emoji
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcCharSet* has = nullptr;
        FcChar8* file = nullptr;
        if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && has &&
            FcCharSetHasChar(has, static_cast<FcChar32>(codePoint)) &&
            FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            files.emplace_back(reinterpret_cast<const char*>(file));
        FcPatternDestroy(match);
    }
    FcCharSetDestroy(set);
    FcPatternDestroy(pattern);
    return files;
}

}  // namespace kemora
