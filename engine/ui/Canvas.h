// A UI root. Screen canvases lay out in a reference resolution (1280 x 720 by default) scaled
// to the screen; world-space canvases place their rectangle in the world through their
// transform (one canvas unit = one world unit times the transform's scale). A canvas that
// reflows turns its reference upright (720 x 1280) on a screen taller than wide, and its rect
// transforms take their portrait layouts. Screen canvases keep clear of the strip a banner
// advert takes at the bottom of the screen (reservedBottom).
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class Camera;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Component {
public:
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
    // The canvas has portrait layouts: on a tall screen it lays out in portraitReference.
    bool reflowsPortrait = false;
    glm::vec2 portraitReference{720.0f, 1280.0f};
    // Children lay out above the banner's strip while one shows (false: the ad network's own).
    bool keepsClearOfBanner = true;
    // The banner strip whose top the screen canvases keep clear of while it is active; none:
    // nothing reserved.
    static void SetBottomReserver(Ref<class RectTransform> strip);

    // Screen pixels per canvas unit (screen canvases).
    float scaleFactor() const;
    // The portrait layouts are in force: a reflowing screen canvas on a screen taller than wide.
    bool tall() const;
    // The height kept clear at the bottom for a banner, in this canvas's units (0 without one).
    float reservedBottom() const;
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
