// Canvas scaling: the reference rectangle fits whole (expand), or width and height matched by a
// weighted log average.
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Screen.h"

namespace kemora {

float Canvas::scaleFactor() const {
    if (!isScreenSpace()) return 1.0f;
    if (scaleMode == ScaleMode::Expand)
        return std::min(Screen::width() / referenceResolution.x, Screen::height() / referenceResolution.y);
    float lw = std::log2(Screen::width() / referenceResolution.x);
    float lh = std::log2(Screen::height() / referenceResolution.y);
    return std::pow(2.0f, lw + (lh - lw) * matchWidthOrHeight);
}

glm::vec2 Canvas::size() const {
    if (!isScreenSpace()) return worldSize;
    float s = scaleFactor();
    return {Screen::width() / s, Screen::height() / s};
}

glm::vec2 Canvas::ScreenToCanvas(glm::vec2 p) const {
    float s = scaleFactor();
    return {p.x / s, (Screen::height() - p.y) / s};
}

glm::vec2 Canvas::CanvasToScreen(glm::vec2 p) const {
    float s = scaleFactor();
    return {p.x * s, Screen::height() - p.y * s};
}

}  // namespace kemora
