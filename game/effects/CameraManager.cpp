// Camera holder registration and shake.
#include "game/effects/CameraManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/story/Services.h"

namespace kemora {

// Shakes the camera holder, which is reached through this static reference or the
// Services::shakeCamera hook that Awake installs. ShakeRoutine moves the holder once a frame
// around originalPos, the local position read in Awake, and ends by putting it back there.
Ref<CameraManager> CameraManager::instance;

namespace {
constexpr float kShakeViewHalf = 3.0f;  // the view half height a shake's magnitude is given for
}

void CameraManager::Awake() {
    // A holder that is already registered keeps its place; a later one does not take over while it
    // is live.
    if (!instance) instance = this;
    originalPos = transform().localPosition;
    if (!cam) cam = gameObject().GetComponentInChildren<Camera>(true);
    // The story director's camera-shake signal reaches the live holder through the services.
    Services::shakeCamera = [](float d, float m) {
        if (CameraManager* c = instance.get()) c->Shake(d, m);
    };
}

void CameraManager::Shake(float duration, float magnitude) { StartCoroutine(ShakeRoutine(duration, magnitude)); }

Routine CameraManager::ShakeRoutine(float duration, float magnitude) {
    // The magnitude is meant for a wide view; a closer shot shakes as much on screen, not more.
    if (Camera* c = cam.get(); c && c->orthographic)
        magnitude *= std::clamp(c->viewHalfHeight() / kShakeViewHalf, 0.2f, 1.0f);
    float elapsed = 0;
    while (elapsed < duration) {
        float r1 = Random::Range(-1.0f, 1.0f), r2 = Random::Range(-1.0f, 1.0f);
        transform().localPosition = originalPos + glm::vec3(r1 * magnitude, r2 * magnitude, 0);
        elapsed += world().time().deltaTime;
        co_await NextFrame();
    }
    transform().localPosition = originalPos;
}

}  // namespace kemora
