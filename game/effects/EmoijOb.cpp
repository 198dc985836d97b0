// Camera-facing emoji. Our cameras sit on the +z side of the stage looking toward -z, so the
// far point on the camera's side lies at +1000 along the camera's backward axis.
#include "game/effects/EmoijOb.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "game/effects/CameraManager.h"
#include "game/effects/FaceFolow.h"

namespace kemora {

namespace {
Camera* HolderCamera() {
    CameraManager* m = CameraManager::instance.get();
    return m ? m->cam.get() : nullptr;
}
}  // namespace

void EmoijOb::TakeFarPoint() {
    if (Camera* c = HolderCamera()) {
        glm::vec3 p = c->transform().position();
        glm::vec3 back = -c->transform().forward();
        post0 = {p.x, p.y, p.z + back.z * 1000.0f};
    }
}

void EmoijOb::Awake() {
    Camera* c = HolderCamera();
    if (fixSacale && c) {
        TurnToFace(transform(), c->transform().position());
        transform().localScale = glm::vec3(0.0007080027f);
        TakeFarPoint();
    }
    if (backtoPost0) transform().localPosition = glm::vec3(0.0f);
    TakeFarPoint();
}

void EmoijOb::Update() {
    if (HolderCamera()) TurnToFace(transform(), post0);
}

}  // namespace kemora
