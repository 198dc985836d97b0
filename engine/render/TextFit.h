// Fitting a text into a box: the largest size from `size` down to `minSize` at which it fits,
// and, when even the smallest is too wide, the longest start of it (whole characters) that fits
// with "…" after it.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

namespace kemora {

struct FittedText {
    int size;
    std::string text;  // the text to draw (the same text when it fits without cutting)
    bool cut = false;  // ends in "…"
};

// `measure` lays the text out at a pixel size (wrapping, when the label wraps, at the box width).
// `mayCut` false: shrink only (a text being edited keeps every character).
FittedText FitText(std::string_view text, int size, int minSize, glm::vec2 box, bool mayCut,
                   const std::function<glm::ivec2(std::string_view, int)>& measure);

}  // namespace kemora
