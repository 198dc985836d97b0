// Holding pose with IK goals while the switch is active.
#include "game/story/SetIKtoObject.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "game/story/PlayerIk.h"

namespace kemora {

// Puts the character into the stance and turns on the chosen IK goals through PlayerIk; OnDisable
// clears the controller and all three goals, whichever were set.
void SetIKtoObject::OnEnable() {
    PlayerIk* ik = playerIk.get();
    if (!ik) return;
    if (Animator* a = ik->GetComponent<Animator>()) {
        a->runtimeAnimatorController = animator;
        a->Play("TucGian");
    }
    if (setRightHandIK) ik->SetRightHandIK(true, targetIk.get());
    // Unlike the right hand and head, the left hand is not enabled when its target is missing.
    if (setLeftHandIK && targetIkLeft) ik->SetLeftHandIK(true, targetIkLeft.get());
    if (setHeadIK) ik->SetHeadIK(true, targetHead.get());
}

void SetIKtoObject::OnDisable() {
    PlayerIk* ik = playerIk.get();
    if (!ik) return;
    if (Animator* a = ik->GetComponent<Animator>()) a->runtimeAnimatorController = nullptr;
    // Null leaves the targets stored in PlayerIk; only the switches go off.
    ik->SetRightHandIK(false, nullptr);
    ik->SetLeftHandIK(false, nullptr);
    ik->SetHeadIK(false, nullptr);
}

}  // namespace kemora
