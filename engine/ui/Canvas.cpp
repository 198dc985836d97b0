// Canvas scaling: the reference rectangle fits whole (expand), or width and height matched by a
// weighted log average.
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"

namespace kemora {

namespace {
Ref<RectTransform>& BottomReserver() {
    static Ref<RectTransform> strip;
    return strip;
}
}  // namespace

void Canvas::SetBottomReserver(Ref<RectTransform> strip) { BottomReserver() = strip; }

bool Canvas::tall() const {
    // A phone build (Screen::landscapeLocked) keeps the landscape layout, shown whole.
    return isScreenSpace() && reflowsPortrait && Screen::Upright();
}

float Canvas::scaleFactor() const {
    if (!isScreenSpace()) return 1.0f;
    // Upright on a tall screen: the short side of the screen matches the reference's short side.
    const glm::vec2 ref = tall() ? portraitReference : referenceResolution;
    if (scaleMode == ScaleMode::Expand)
        return std::min(Screen::width() / ref.x, Screen::height() / ref.y);
    float lw = std::log2(Screen::width() / ref.x);
    float lh = std::log2(Screen::height() / ref.y);
    return std::pow(2.0f, lw + (lh - lw) * matchWidthOrHeight);
}

float Canvas::reservedBottom() const {
    if (!isScreenSpace() || !keepsClearOfBanner) return 0.0f;
    RectTransform* strip = BottomReserver().get();
    if (!strip || !strip->gameObject().activeInHierarchy()) return 0.0f;
    const Canvas* own = strip->canvas();
    if (!own || own == this || !own->isScreenSpace()) return 0.0f;
    const LayoutRect r = strip->CanvasRect();
    const float topPixels = (r.y + r.height) * own->scaleFactor();
    return std::clamp(topPixels / scaleFactor(), 0.0f, size().y * 0.5f);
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
