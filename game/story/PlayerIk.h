// Reaches a character's hands and gaze toward target objects: three goals, each with a switch,
// a target and a weight, turned into IK goals on the rig every frame after animation.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/story/StoryPlugins.h"

namespace kemora {

class Animator;
class GameObject;

class PlayerIk : public Component, public PlayerIkControl {
public:
    Ref<Animator> animator;
    Ref<GameObject> leftHandTarget, rightHandTarget, headLookTarget;
    bool useLeftHandIK = false, useRightHandIK = false, useHeadIK = false;
    float leftHandWeight = 1, rightHandWeight = 1, headWeight = 1;

    // Switch a goal; a given target replaces the goal's target, none keeps the previous one.
    void SetLeftHandIK(bool enable, GameObject* target) override;
    void SetRightHandIK(bool enable, GameObject* target) override;
    void SetHeadIK(bool enable, GameObject* target) override;
    Animator* ikAnimator() override { return animator.get(); }

    // The IK pass (called by the Animator on this object): sets the goals from the targets.
    void OnAnimatorIK(int layer) override;
};

}  // namespace kemora
