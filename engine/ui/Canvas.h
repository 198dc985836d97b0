// A UI root. Screen canvases lay out in a reference resolution (1280 x 720 by default) scaled
// to the screen; world-space canvases place their rectangle in the world through their
// transform (one canvas unit = one world unit times the transform's scale).
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/RenderRegistry.h"

namespace kemora {

class Camera;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Component {
public:
    Canvas() { RenderRegistry<Canvas>::Add(this); }  // the scene renderer's list of canvases
    ~Canvas() override { RenderRegistry<Canvas>::Remove(this); }
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    glm::vec2 referenceResolution{1280.0f, 720.0f};
    // Expand (the default): the reference rectangle always fits whole on the screen, whatever its
    // shape (the smaller of the two ratios), so anchored layouts are never cut; the canvas grows
    // in the other direction. Match: a weighted log average of the two ratios.
    enum class ScaleMode { Expand, Match };
    ScaleMode scaleMode = ScaleMode::Expand;
    float matchWidthOrHeight = 0.5f;
    Ref<Camera> worldCamera;

    // Screen pixels per canvas unit (screen canvases).
    float scaleFactor() const;
    // The canvas rectangle in canvas units.
    glm::vec2 size() const;
    // Screen pixels (origin top-left) to canvas units (origin bottom-left).
    glm::vec2 ScreenToCanvas(glm::vec2 screen) const;
    glm::vec2 CanvasToScreen(glm::vec2 canvas) const;
    bool isScreenSpace() const { return renderMode != RenderMode::WorldSpace; }
    // World-space canvases: the size of the canvas rectangle set by its RectTransform.
    glm::vec2 worldSize{400.0f, 300.0f};
};

}  // namespace kemora
