// Pose blending and application to a rig.
#include "engine/animation/Pose.h"

#include "engine/core/Transform.h"

namespace kemora {

// The weight is used unclamped, and slerp takes the shorter arc between the two rotations. Each
// element is read before it is written, so out may be a or b itself.
void Pose::Blend(const Pose& a, const Pose& b, float weight, Pose& out) {
    for (int i = 0; i < kHumanBoneCount; ++i) out.rotation[i] = glm::slerp(a.rotation[i], b.rotation[i], weight);
    out.hipsOffset = glm::mix(a.hipsOffset, b.hipsOffset, weight);
}

void Pose::ApplyTo(const Skeleton& skeleton) const {
    for (int i = 0; i < kHumanBoneCount; ++i) {
        Transform* t = skeleton.Get(static_cast<HumanBone>(i));
        if (!t) continue;
        t->localRotation = skeleton.restRotation[i] * rotation[i];
        // Other bones keep their local positions, so a pose cannot change limb lengths.
        if (i == BoneIndex(HumanBone::Hips)) t->localPosition = skeleton.restPosition[i] + hipsOffset;
    }
}

}  // namespace kemora
