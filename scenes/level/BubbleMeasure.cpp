// The real font's widths for bubble sizing: a text renderer over the headless renderer, made
// once and kept for the process.
#include <algorithm>
#include <cmath>

#include "engine/platform/NullRenderer.h"
#include "engine/platform/TextRenderer.h"
#include "game/dialogue/LineFit.h"
#include "scenes/level/Bubbles.h"

namespace kemora {

void UseRealTextMeasure() {
    static bool tried = false;
    if (tried) return;
    tried = true;
    // Kept for the whole process (no font work at exit).
    static NullRenderer* renderer = new NullRenderer();
    static TextRenderer* text = TextRenderer::Create(*renderer).release();
    if (!text) return;  // no font: the estimate serves
    SetTextMeasure([](const std::string& t, float size) {
        TextStyle style;
        style.size = std::max(1, static_cast<int>(std::lround(size)));
        return static_cast<float>(text->Measure(t, style).x) * size / static_cast<float>(style.size);
    });
}

}  // namespace kemora
