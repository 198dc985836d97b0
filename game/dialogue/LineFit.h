// Fitting a line of dialogue into speech bubbles: an estimate of the width the bubble font
// (DejaVu Sans) gives a text, greedy word wrap to a width, and the split of a line that needs
// more than a bubble's lines into successive parts at sentence, then clause, then word ends.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace kemora {

struct BubbleFit {
    float fontSize = 28;      // canvas units
    float maxWidth = 440;     // the label's widest text, canvas units
    int maxLines = 3;
};

// The real measure of a one-line text's width at a font size, when a font is at hand (the
// scene layer installs one over the text renderer); the estimate below serves otherwise.
void SetTextMeasure(std::function<float(const std::string&, float)> measure);

// Width of a one-line text at fontSize (a slight over-estimate so real wrapping never needs
// more lines than counted).
float EstimateTextWidth(const std::string& utf8, float fontSize);
// The lines greedy word wrap makes of the text at a width.
std::vector<std::string> WrapLines(const std::string& utf8, float fontSize, float width);
// The line in bubble-sized parts (one part when it fits); never an empty list for a non-empty text.
std::vector<std::string> SplitForBubbles(const std::string& utf8, const BubbleFit& fit);

}  // namespace kemora
