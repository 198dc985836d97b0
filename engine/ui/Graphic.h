// Drawable UI elements: Graphic (colour, raycast target), Image (sprite or plain, rounded
// corners, fill) and Text (UTF-8, size, colour, alignment, <color=...> rich text).
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <string>

#include "engine/core/Component.h"
#include "engine/platform/TextAlign.h"
#include "engine/render/Sprite.h"
#include "engine/ui/RectTransform.h"

namespace kemora {

class Graphic : public Component {
public:
    glm::vec4 color{1.0f};
    bool raycastTarget = true;
    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
};

enum class FillMethod { None, Horizontal, Vertical, Radial };

class Image : public Graphic {
public:
    // The sprite shown; reads as none once its owner released it, and then nothing is drawn.
    Ref<Sprite> sprite;
    float cornerRadius = 0;  // canvas units; rounded panels
    glm::vec4 outlineColor{0.0f};
    float outlineWidth = 0;
    bool preserveAspect = false;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;
    bool circle = false;
    void SetSprite(Sprite* s) { sprite = s; }
};


class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    std::string text;
    float fontSize = 32;
    bool bold = false;
    bool richText = true;
    bool wrap = true;
    TextAlign alignment = TextAlign::Center;
    bool verticalCenter = true;
    glm::vec4 outlineColor{0.0f};  // alpha 0: no outline
    // Fits its box: a text too big shrinks (down to kFitMinScale of fontSize); one still too
    // wide then ends in "…". For names and other texts of any length in a fixed box.
    bool fit = false;
    static constexpr float kFitMinScale = 0.6f;
    // Panel, button and caption texts follow the player's text size: drawn at fontSize times
    // readingScale (1, 1.25 or 1.5, set by the game from its setting). Above 1 they also fit
    // their box, shrinking no further than kFitMinScale of fontSize, so a bigger text never
    // spills out of a layout made for the normal size.
    bool followsReading = false;
    static float readingScale;
    // The pixel size asked for in canvas units: fontSize, times readingScale when it follows it.
    float shownSize() const { return followsReading ? fontSize * readingScale : fontSize; }
    bool fits() const { return fit || (followsReading && readingScale > 1.0f); }
    // Text without its rich-text tags, as a reader sees it.
    std::string PlainText() const;
};

}  // namespace kemora
