// The body turned into the direction of travel and the stride matched to the ground speed.
#include "game/characters/Locomotion.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace kemora {

namespace {
constexpr float kMoving = 0.05f;     // slower than this is standing
constexpr float kTeleport = 20.0f;   // faster than this is a jump of place, not travel
constexpr float kPi = 3.14159265f;

float Wrap(float a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}
}  // namespace

float Locomotion::StrideRate(float footSpeed, float legLength, float groundSpeed) {
    if (footSpeed <= 0 || legLength <= 0 || groundSpeed <= 0) return 1.0f;
    return std::clamp(groundSpeed / (footSpeed * legLength), 0.2f, 2.5f);
}

float Locomotion::LegLength() const {
    const Animator* a = animator.get();
    if (!a) return 0;
    const Skeleton& s = a->skeleton;
    return glm::length(s.restPosition[BoneIndex(HumanBone::LeftLowerLeg)]) +
           glm::length(s.restPosition[BoneIndex(HumanBone::LeftFoot)]);
}

void Locomotion::OnAnimatorIK(int) {
    Animator* a = animator.get();
    if (!a || !a->runtimeAnimatorController) return;
    const float dt = world().time().deltaTime;
    const glm::vec3 p = transform().position();
    if (a->applyRootMotion) {
        // The clip moves the character itself: its pace is its own.
        hasLast_ = false;
        yaw_ = 0;
        return;
    }
    if (dt <= 0) {
        // Paused: hold the turn as it is.
        if (std::abs(yaw_) > 1e-4f)
            if (Transform* hips = a->skeleton.Get(HumanBone::Hips))
                hips->SetRotation(glm::angleAxis(yaw_, glm::vec3(0, 1, 0)) * hips->rotation());
        return;
    }
    glm::vec3 v(0.0f);
    if (hasLast_) v = (p - last_) / dt;
    last_ = p;
    hasLast_ = true;
    v.y = 0;
    speed_ = glm::length(v);
    if (speed_ > kTeleport) speed_ = 0, v = glm::vec3(0.0f);

    const AnimationClip* clip = a->runtimeAnimatorController->ClipFor(a->currentState());
    const bool gait = clip && clip->footSpeed > 0;
    float target = 0;
    if (gait && speed_ > kMoving) {
        glm::vec3 local = glm::inverse(transform().rotation()) * v;
        target = std::atan2(local.x, local.z);
    }
    yaw_ = Wrap(yaw_ + Wrap(target - yaw_) * std::min(1.0f, dt * turnRate));
    if (std::abs(yaw_) > 1e-4f)
        if (Transform* hips = a->skeleton.Get(HumanBone::Hips))
            hips->SetRotation(glm::angleAxis(yaw_, glm::vec3(0, 1, 0)) * hips->rotation());

    if (gait && speed_ > kMoving) {
        a->speed = StrideRate(clip->footSpeed, LegLength(), speed_);
        scaled_ = true;
    } else if (scaled_) {
        a->speed = 1.0f;
        scaled_ = false;
    }
}

}  // namespace kemora
