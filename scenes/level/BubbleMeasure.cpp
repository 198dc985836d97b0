// The real font's widths for bubble sizing: a text renderer over the headless renderer, made
// once and kept for the process.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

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
    // Lines are measured again at every typing and wrap: a remembered width per text and size.
    static auto* known = new std::unordered_map<std::string, float>();
    SetTextMeasure([](const std::string& t, float size) {
        TextStyle style;
        style.size = std::max(1, static_cast<int>(std::lround(size)));
        std::string key = std::to_string(style.size) + '\x1f' + t;
        auto it = known->find(key);
        if (it == known->end()) {
            if (known->size() > 200000) known->clear();
            it = known->emplace(std::move(key), static_cast<float>(text->Measure(t, style).x)).first;
        }
        return it->second * size / static_cast<float>(style.size);
    });
}

}  // namespace kemora
