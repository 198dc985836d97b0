// A camera component: orthographic (size = half the view height in world units, 4 by default
// in the level scene) or perspective. Converts between screen pixels and the world.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace kemora {

class Camera : public Component {
public:
    bool orthographic = true;
    float orthographicSize = 4.0f;
    float fieldOfView = 50.0f;  // degrees, vertical
    float nearClip = 0.1f;
    float farClip = 200.0f;
    glm::vec4 backgroundColor{0.98f, 0.90f, 0.92f, 1.0f};
    int depth = 0;
    // On a screen narrower than this aspect (width / height) the view keeps this aspect's width
    // and grows taller, so the subject stays in a portrait window; 0: the height is kept always.
    float minAspect = 0.0f;
    // Orthographic views grown by minAspect: how much of the growth goes below the view rather
    // than evenly (0) — at 1 the top edge stays where the landscape view has it, so the subject
    // sits high and leaves the lower screen to the UI.
    float growDown = 0.0f;
    // On an upright screen (Screen::Upright): the eye moves by this much (world units) and a
    // perspective view takes this vertical field of view (0: unchanged), so a subject framed
    // beside a landscape layout stands where the upright layout leaves room.
    glm::vec3 uprightEyeOffset{0.0f};
    float uprightFieldOfView = 0.0f;
    // Where the eye is now: the transform's position, moved upright.
    glm::vec3 eyePosition() const;

    static Camera* main();  // the active camera tagged "MainCamera", else the first active one

    float aspect() const;
    // Half the visible height of an orthographic view (orthographicSize, grown by minAspect).
    float viewHalfHeight() const;
    // How far the centre of an orthographic view lies below the camera (growDown), world units.
    float viewDrop() const;
    glm::mat4 View() const;
    glm::mat4 Projection() const;
    // Screen pixels (origin top-left) to a world point on the plane z = planeZ.
    glm::vec3 ScreenToWorldPoint(glm::vec2 screen, float planeZ = 0.0f) const;
    // World point to screen pixels (origin top-left); z of the result is the view depth.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
};

}  // namespace kemora
