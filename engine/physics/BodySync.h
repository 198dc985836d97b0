// Keeping a Box2D body where its object is: the object's angle in the x-y plane, and the push
// of a moved object (a script or a parent moved it) onto its body.
#pragma once
#include <box2d/box2d.h>

#include <cmath>
#include <glm/glm.hpp>

#include "engine/core/Transform.h"

namespace kemora {

inline float PlaneAngle(const Transform& t) {
    glm::vec3 r = t.rotation() * glm::vec3(1, 0, 0);
    return std::atan2(r.y, r.x);
}

// Moves the body to the object when the object moved since the last sync; remembers the pose.
inline void PushIfMoved(b2Body& body, const Transform& t, glm::vec3& lastPosition, float& lastAngle) {
    glm::vec3 p = t.position();
    float a = PlaneAngle(t);
    if (std::abs(p.x - lastPosition.x) > 1e-6f || std::abs(p.y - lastPosition.y) > 1e-6f ||
        std::abs(a - lastAngle) > 1e-6f) {
        body.SetTransform({p.x, p.y}, a);
        lastPosition = p;
        lastAngle = a;
    }
}

}  // namespace kemora
