// Bone names and rest-pose capture of the humanoid rig.
#include "engine/animation/Skeleton.h"

#include "engine/core/GameObject.h"

namespace kemora {

// The table is indexed by the enum's value, so its order must match HumanBone; a value outside 0
// to 16 gives "?".
std::string_view BoneName(HumanBone b) {
    static constexpr std::string_view names[kHumanBoneCount] = {
        "Hips",          "Spine",         "Chest",        "Neck",          "Head",
        "LeftUpperArm",  "LeftLowerArm",  "LeftHand",     "RightUpperArm", "RightLowerArm",
        "RightHand",     "LeftUpperLeg",  "LeftLowerLeg", "LeftFoot",      "RightUpperLeg",
        "RightLowerLeg", "RightFoot"};
    int i = BoneIndex(b);
    return i >= 0 && i < kHumanBoneCount ? names[i] : std::string_view("?");
}

Transform* Skeleton::Get(HumanBone b) const {
    GameObject* o = bones[BoneIndex(b)].get();
    return o ? &o->transform() : nullptr;
}

// Call this while the rig stands unposed: Pose::ApplyTo multiplies onto these values, so capturing
// a posed rig would count that pose twice. A missing bone keeps the rest values it had.
void Skeleton::CaptureRest() {
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (GameObject* o = bones[i].get()) {
            restPosition[i] = o->transform().localPosition;
            restRotation[i] = o->transform().localRotation;
        }
}

bool Skeleton::complete() const {
    for (auto& b : bones)
        if (!b) return false;
    return true;
}

}  // namespace kemora
