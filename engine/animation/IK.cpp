// Two-bone and look-at solves. The two-bone solve places the elbow by the law of cosines in
// the plane of the chain and the target, then swings each bone onto its new direction with the
// shortest rotation, so the bones' twist stays as animated.
#include "engine/animation/IK.h"

#include <algorithm>
#include <cmath>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/quaternion.hpp>

#include "engine/core/Transform.h"

namespace kemora::ik {

namespace {
constexpr float kEps = 1e-5f;

// Rotates a bone in world space by the shortest arc taking direction `from` onto `to`.
void Swing(Transform& bone, const glm::vec3& from, const glm::vec3& to) {
    float lf = glm::length(from), lt = glm::length(to);
    if (lf < kEps || lt < kEps) return;
    glm::quat q = glm::rotation(from / lf, to / lt);
    bone.SetRotation(glm::normalize(q * bone.rotation()));
}
}  // namespace

void SolveTwoBone(Transform& upper, Transform& lower, Transform& end, const glm::vec3& target,
                  const glm::vec3& bendHint, float positionWeight) {
    float w = std::clamp(positionWeight, 0.0f, 1.0f);
    if (w <= 0) return;
    glm::vec3 a = upper.position(), b = lower.position(), c = end.position();
    glm::vec3 t = glm::mix(c, target, w);
    float la = glm::length(b - a), lb = glm::length(c - b);
    if (la < kEps || lb < kEps) return;
    glm::vec3 at = t - a;
    float dist = glm::length(at);
    if (dist < kEps) return;
    glm::vec3 dir = at / dist;
    dist = std::clamp(dist, std::abs(la - lb) + kEps, la + lb - kEps);

    // Bend direction: the current elbow's offset from the line to the target, or the hint.
    glm::vec3 bend = (b - a) - dir * glm::dot(b - a, dir);
    if (glm::length(bend) < 1e-3f * la) bend = bendHint - dir * glm::dot(bendHint, dir);
    if (glm::length(bend) < kEps) {
        glm::vec3 any = std::abs(dir.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
        bend = glm::cross(dir, any);
    }
    bend = glm::normalize(bend);

    float cosA = std::clamp((la * la + dist * dist - lb * lb) / (2 * la * dist), -1.0f, 1.0f);
    float alpha = std::acos(cosA);
    glm::vec3 elbow = a + la * (std::cos(alpha) * dir + std::sin(alpha) * bend);
    glm::vec3 hand = a + dist * dir;

    Swing(upper, b - a, elbow - a);
    glm::vec3 b2 = lower.position(), c2 = end.position();
    Swing(lower, c2 - b2, hand - b2);
}

void LookAt(Transform& head, const glm::vec3& target, float weight, float maxDegrees) {
    float w = std::clamp(weight, 0.0f, 1.0f);
    if (w <= 0) return;
    glm::vec3 f = head.forward();
    glm::vec3 d = target - head.position();
    if (glm::length(d) < kEps || glm::length(f) < kEps) return;
    d = glm::normalize(d);
    f = glm::normalize(f);
    float angle = std::acos(std::clamp(glm::dot(f, d), -1.0f, 1.0f));
    float limit = glm::radians(std::max(0.0f, maxDegrees));
    float turn = std::min(angle, limit) * w;
    if (turn < kEps) return;
    glm::vec3 axis = glm::cross(f, d);
    if (glm::length(axis) < kEps) return;
    glm::quat q = glm::angleAxis(turn, glm::normalize(axis));
    head.SetRotation(glm::normalize(q * head.rotation()));
}

}  // namespace kemora::ik
