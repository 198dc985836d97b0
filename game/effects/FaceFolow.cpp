// Facing the camera.
#include "game/effects/FaceFolow.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "game/effects/CameraManager.h"

namespace kemora {

void TurnToFace(Transform& t, const glm::vec3& worldPoint) {
    glm::vec3 d = worldPoint - t.position();
    if (glm::length(d) < 1e-6f) return;
    d = glm::normalize(d);
    glm::vec3 up = std::abs(d.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // glm's look rotation points -z along the direction; ours points +z at the target.
    t.SetRotation(glm::quatLookAt(-d, up));
}

void FaceFolow::Awake() {
    if (CameraManager* m = CameraManager::instance.get())
        if (Camera* c = m->cam.get()) camTarget = &c->gameObject();
}

void FaceFolow::Update() {
    if (GameObject* t = camTarget.get()) TurnToFace(transform(), t->transform().position());
}

}  // namespace kemora
