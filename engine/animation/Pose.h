// One sampled pose of the humanoid rig: a rotation per bone relative to its rest pose and the
// hips' offset from rest. Poses blend by per-bone slerp (cross-fades).
#pragma once
#include <array>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Skeleton.h"

namespace kemora {

struct Pose {
    std::array<glm::quat, kHumanBoneCount> rotation;
    glm::vec3 hipsOffset{0.0f};

    Pose() { rotation.fill(glm::quat(1, 0, 0, 0)); }
    glm::quat& operator[](HumanBone b) { return rotation[BoneIndex(b)]; }
    const glm::quat& operator[](HumanBone b) const { return rotation[BoneIndex(b)]; }

    // out = a where weight is 0, b where it is 1.
    static void Blend(const Pose& a, const Pose& b, float weight, Pose& out);
    // Writes the pose onto the skeleton's bones (rest times pose rotation; hips rest + offset).
    void ApplyTo(const Skeleton& skeleton) const;
};

}  // namespace kemora
