// Layout rectangle of a UI element inside its parent's rectangle: anchors, pivot, anchored
// position and size, as canvas units (y up, origin bottom-left of the canvas). The object's
// transform scale applies around the pivot. Works headless: layout is pure maths.
#pragma once
#include <array>
#include <optional>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace kemora {

class Canvas;

struct LayoutRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(glm::vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

// One placement of a rectangle: what the fields of a RectTransform hold.
struct RectLayout {
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};
};

class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};
    // The placement on a tall screen (Canvas::tall), in place of the fields above; none: the
    // fields hold in both shapes.
    std::optional<RectLayout> portrait;

    // The placement in force for the given shape, and for the canvas's shape now.
    RectLayout Layout(bool tall) const;
    RectLayout CurrentLayout() const;
    // The anchored position of the placement in force, to move an element in either shape.
    glm::vec2& CurrentAnchoredPosition();

    // Anchors to all four sides of the parent (a full-screen panel).
    void Stretch();
    // Takes over another rectangle's anchors, pivot, anchored position and size (copying a widget).
    void CopyLayout(const RectTransform& from);
    // The rectangle in canvas units, scale included.
    LayoutRect CanvasRect() const;
    // Corners in world space (bottom-left, top-left, top-right, bottom-right). For screen
    // canvases world space is canvas units.
    std::array<glm::vec3, 4> GetWorldCorners() const;
    glm::vec2 size() const { return {CanvasRect().width, CanvasRect().height}; }
    Canvas* canvas() const;
    LayoutRect ParentRect() const;
};

}  // namespace kemora
