// Rich-text markup for UI text: splits a string into runs of one colour and weight.
// Tags: <color=#RRGGBB>, <color=#RRGGBBAA>, <color=#RGB>, <color=red> (common colour names,
// quotes allowed), </color>, <b>, </b>. Tags nest. A tag that is not one of these stays as text.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/Renderer.h"

namespace kemora {

struct TextRun {
    std::string text;
    Color color;
    bool bold = false;
    bool operator==(const TextRun&) const = default;
};

// Runs in order; adjacent runs never share both colour and weight. Empty input gives no runs.
std::vector<TextRun> ParseRichText(std::string_view markup, Color defaultColor, bool defaultBold);
// The colour of a tag value: "#RRGGBB", "#RRGGBBAA", "#RGB" or a name such as "red".
std::optional<Color> ParseColorValue(std::string_view value);
// The markup with every recognised tag removed.
std::string StripRichText(std::string_view markup);
// The words of a plain text as they are said: runs of spaces, tabs and line breaks as one space,
// none at either end.
std::string SpokenWords(std::string_view plain);

}  // namespace kemora
