// The humanoid rig an Animator poses: one bone object per human bone (hips, spine, chest,
// neck, head, both arms to the hands, both legs to the feet) and each bone's rest pose.
#pragma once
#include <array>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>

#include "engine/core/Ref.h"

namespace kemora {

class GameObject;
class Transform;

enum class HumanBone {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
};
constexpr int kHumanBoneCount = 17;
constexpr int BoneIndex(HumanBone b) { return static_cast<int>(b); }
std::string_view BoneName(HumanBone b);

struct Skeleton {
    std::array<Ref<GameObject>, kHumanBoneCount> bones;
    std::array<glm::vec3, kHumanBoneCount> restPosition{};
    std::array<glm::quat, kHumanBoneCount> restRotation{};

    // The bone's transform, or null when the bone is missing or was destroyed.
    Transform* Get(HumanBone b) const;
    // Records every present bone's current local pose as its rest pose.
    void CaptureRest();
    bool complete() const;
};

}  // namespace kemora
