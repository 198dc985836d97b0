#include "engine/render/TextFit.h"

#include <algorithm>
#include <vector>

namespace kemora {

namespace {

bool Fits(glm::ivec2 m, glm::vec2 box) { return float(m.x) <= box.x + 0.5f && float(m.y) <= box.y + 0.5f; }

// Byte offsets of the starts of the UTF-8 characters of s, and s.size() at the end.
std::vector<size_t> CharStarts(std::string_view s) {
    std::vector<size_t> at;
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) at.push_back(i);
    at.push_back(s.size());
    return at;
}

}  // namespace

FittedText FitText(std::string_view text, int size, int minSize, glm::vec2 box, bool mayCut,
                   const std::function<glm::ivec2(std::string_view, int)>& measure) {
    minSize = std::max(1, std::min(minSize, size));
    glm::ivec2 m = measure(text, size);
    if (Fits(m, box) || box.x <= 0 || box.y <= 0) return {size, std::string(text)};
    // A first guess from the overflow, then a step at a time to the first size that fits.
    float scale = std::min(box.x / float(std::max(1, m.x)), box.y / float(std::max(1, m.y)));
    int s = std::clamp(int(float(size) * scale), minSize, size);
    while (s < size && Fits(measure(text, s + 1), box)) ++s;
    while (s > minSize && !Fits(measure(text, s), box)) --s;
    if (Fits(measure(text, s), box) || !mayCut) return {s, std::string(text)};
    // Still too big at the smallest size: the longest start that fits with "…".
    const std::vector<size_t> starts = CharStarts(text);
    size_t lo = 0, hi = starts.size() - 1;  // characters kept: lo fits (0 always counts), hi does not
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        std::string candidate = std::string(text.substr(0, starts[mid])) + "…";
        if (Fits(measure(candidate, s), box))
            lo = mid;
        else
            hi = mid;
    }
    std::string kept(text.substr(0, starts[lo]));
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    return {s, kept + "…", true};
}

}  // namespace kemora
