// The character's IK goals.
#include "game/story/PlayerIk.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"

namespace kemora {

// Holds a switch, target and weight for each hand and the gaze, which the setters change and
// OnAnimatorIK hands to the animator on its next pass. Disabling a goal with a null target keeps
// the old target, so it can be enabled again without naming one.
void PlayerIk::SetLeftHandIK(bool enable, GameObject* target) {
    useLeftHandIK = enable;
    if (target) leftHandTarget = target;
}

void PlayerIk::SetRightHandIK(bool enable, GameObject* target) {
    useRightHandIK = enable;
    if (target) rightHandTarget = target;
}

void PlayerIk::SetHeadIK(bool enable, GameObject* target) {
    useHeadIK = enable;
    if (target) headLookTarget = target;
}

void PlayerIk::OnAnimatorIK(int) {
    Animator* a = animator.get();
    if (!a) return;
    auto hand = [a](AvatarIKGoal goal, bool use, const Ref<GameObject>& target, float weight) {
        GameObject* t = target.get();
        if (!use || !t) {
            // A goal that is off or has no target gets zero weights explicitly, since returning
            // without them would leave the previous pass's weights in place.
            a->SetIKPositionWeight(goal, 0);
            a->SetIKRotationWeight(goal, 0);
            return;
        }
        a->SetIKPositionWeight(goal, weight);
        a->SetIKRotationWeight(goal, weight);
        a->SetIKPosition(goal, t->transform().position());
        a->SetIKRotation(goal, t->transform().rotation());
    };
    hand(AvatarIKGoal::LeftHand, useLeftHandIK, leftHandTarget, leftHandWeight);
    hand(AvatarIKGoal::RightHand, useRightHandIK, rightHandTarget, rightHandWeight);
    GameObject* look = headLookTarget.get();
    // The gaze follows the same rule as the hands, but has a position only and no rotation.
    if (!useHeadIK || !look) {
        a->SetLookAtWeight(0);
        return;
    }
    a->SetLookAtWeight(headWeight);
    a->SetLookAtPosition(look->transform().position());
}

}  // namespace kemora
