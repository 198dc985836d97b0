// Keeps an object turned toward a target (the scene camera by default); also the shared
// "turn to face a point" step of the camera-facing effects.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class GameObject;
class Transform;

// Turns t so that its forward (+z) points at the world point (no change when it is t's own
// position).
void TurnToFace(Transform& t, const glm::vec3& worldPoint);

class FaceFolow : public Component {
public:
    Ref<GameObject> camTarget;

protected:
    void Awake() override;
    void Update() override;
};

}  // namespace kemora
