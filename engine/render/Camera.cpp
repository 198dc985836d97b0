// Camera maths. The camera looks down its forward axis (+z of its transform).
#include "engine/render/Camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/KeptComponents.h"
#include "engine/core/World.h"
#include "engine/render/Screen.h"

namespace kemora {

Camera* Camera::main() {
    // From the kept list of the world's cameras: a dozen callers a frame scan no objects.
    Camera* first = nullptr;
    for (const Ref<Camera>& ref : KeptComponents<Camera>::All(World::Current())) {
        Camera* c = ref.get();
        const GameObject& o = c->gameObject();
        if (!o.activeInHierarchy() || !c->enabled()) continue;
        if (o.CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

float Camera::aspect() const { return static_cast<float>(Screen::width()) / Screen::height(); }

float Camera::viewHalfHeight() const {
    const float a = aspect();
    return (minAspect > 0.0f && a < minAspect) ? orthographicSize * minAspect / a : orthographicSize;
}

float Camera::viewDrop() const { return (viewHalfHeight() - orthographicSize) * growDown; }

glm::vec3 Camera::eyePosition() const {
    return Screen::Upright() ? transform().position() + uprightEyeOffset : transform().position();
}

glm::mat4 Camera::View() const {
    // The world is left-handed like the scenes are authored: a camera looking along +z sees +x
    // on its right. glm's look-at is right-handed, so the view flips x (no face culling is
    // used, so the flipped winding does not matter).
    const Transform& t = transform();
    glm::vec3 eye = eyePosition();
    return glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 1.0f)) *
           glm::lookAt(eye, eye + t.forward(), t.up());
}

glm::mat4 Camera::Projection() const {
    const float a = aspect();
    const float widen = (minAspect > 0.0f && a < minAspect) ? minAspect / a : 1.0f;
    if (orthographic) {
        float h = viewHalfHeight(), w = h * a, drop = viewDrop();
        return glm::ortho(-w, w, -h - drop, h - drop, nearClip, farClip);
    }
    float fov = glm::radians(uprightFieldOfView > 0.0f && Screen::Upright() ? uprightFieldOfView : fieldOfView);
    if (widen != 1.0f) fov = 2.0f * std::atan(std::tan(fov * 0.5f) * widen);
    return glm::perspective(fov, a, nearClip, farClip);
}

glm::vec3 Camera::ScreenToWorldPoint(glm::vec2 s, float planeZ) const {
    glm::vec2 ndc(2.0f * s.x / Screen::width() - 1.0f, 1.0f - 2.0f * s.y / Screen::height());
    glm::mat4 inv = glm::inverse(Projection() * View());
    glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 b = inv * glm::vec4(ndc, 1.0f, 1.0f);
    glm::vec3 p0 = glm::vec3(a) / a.w, p1 = glm::vec3(b) / b.w;
    glm::vec3 d = p1 - p0;
    if (std::abs(d.z) < 1e-6f) return p0;
    float k = (planeZ - p0.z) / d.z;
    return p0 + d * k;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& p) const {
    glm::vec4 v = View() * glm::vec4(p, 1.0f);
    glm::vec4 c = Projection() * v;
    glm::vec3 ndc = glm::vec3(c) / (c.w == 0 ? 1.0f : c.w);
    return {(ndc.x + 1.0f) * 0.5f * Screen::width(), (1.0f - ndc.y) * 0.5f * Screen::height(), -v.z};
}

}  // namespace kemora
