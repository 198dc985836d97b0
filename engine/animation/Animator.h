// Animation controller component: named states with cross-fades, bool/float parameters with
// transitions on them, a root-motion switch, and a controller asset that can be removed and
// installed again. With a skeleton and clips it poses the rig every frame (animation phase),
// then runs the IK pass (IK phase): every component on this object gets OnAnimatorIK(0) to set
// goals, then hand goals are solved two-bone and the look-at turns the head.
#pragma once
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Pose.h"
#include "engine/animation/Skeleton.h"
#include "engine/core/Component.h"

namespace kemora {

// A switch between states on parameters: when every condition holds and the current state is
// `from` (empty: any state other than `to`), cross-fade to `to`.
struct AnimatorTransition {
    std::string from;
    std::string to;
    std::vector<std::pair<std::string, bool>> conditions;  // bool parameter, required value
    float fade = 0.15f;
};

// A controller asset: which states exist, the default one, each state's clip and transitions.
struct AnimatorController {
    std::string name;
    std::vector<std::string> states;
    std::string defaultState = "idie";
    std::map<std::string, std::shared_ptr<const AnimationClip>> clips;  // optional per state
    std::vector<AnimatorTransition> transitions;
    // Postures (a state's posture; states not named stand): going from one posture to another
    // plays the bridge state for that pair first, e.g. ("seated", "") -> "stand up", then the
    // asked state. An empty name in a pair is standing.
    std::map<std::string, std::string> posture;
    std::map<std::pair<std::string, std::string>, std::string> bridges;
    const std::string& PostureOf(const std::string& s) const;
    // The state to play on the way from `from` to `to` ("" when none is needed).
    std::string BridgeFor(const std::string& from, const std::string& to) const;
    bool HasState(const std::string& s) const;
    const AnimationClip* ClipFor(const std::string& s) const;
};

enum class AvatarIKGoal { LeftHand = 0, RightHand = 1 };

class Animator : public Component {
public:
    // None means "no controller": Play does nothing and the pose is left alone.
    std::shared_ptr<AnimatorController> runtimeAnimatorController;
    bool applyRootMotion = false;
    float speed = 1.0f;
    // The rig this animator poses; without one, states are bookkeeping only.
    Skeleton skeleton;

    // Jumps (or cross-fades over `fade` seconds) to a named state; unknown states log a warning.
    void Play(const std::string& state, float fade = 0.0f);
    void CrossFade(const std::string& state, float fade) { Play(state, fade); }
    const std::string& currentState() const { return current_; }
    // The state a bridge (standing up, sitting down) leads to, "" when none is playing.
    const std::string& queuedState() const { return queued_; }
    const std::string& previousState() const { return previous_; }
    float stateTime() const { return stateTime_; }  // seconds in the current state
    float fadeWeight() const;                        // 1 when the cross-fade is over

    void SetBool(const std::string& name, bool v) { bools_[name] = v; }
    bool GetBool(const std::string& name) const;
    void SetFloat(const std::string& name, float v) { floats_[name] = v; }
    float GetFloat(const std::string& name) const;

    // Advances state time by the scaled frame step times speed (the animation phase).
    void Advance(float dt);
    // One animation step: transitions, time, the blended pose onto the skeleton, root motion.
    void Evaluate(float dt);
    // The IK pass: clears the goals, asks this object's components for them, applies them.
    void RunIK();
    const Pose& pose() const { return pose_; }

    // IK goals, valid during OnAnimatorIK; weights are reset to 0 before each pass.
    void SetIKPosition(AvatarIKGoal goal, const glm::vec3& p) { goals_[int(goal)].position = p; }
    void SetIKRotation(AvatarIKGoal goal, const glm::quat& q) { goals_[int(goal)].rotation = q; }
    void SetIKPositionWeight(AvatarIKGoal goal, float w) { goals_[int(goal)].positionWeight = w; }
    void SetIKRotationWeight(AvatarIKGoal goal, float w) { goals_[int(goal)].rotationWeight = w; }
    float GetIKPositionWeight(AvatarIKGoal goal) const { return goals_[int(goal)].positionWeight; }
    float GetIKRotationWeight(AvatarIKGoal goal) const { return goals_[int(goal)].rotationWeight; }
    glm::vec3 GetIKPosition(AvatarIKGoal goal) const { return goals_[int(goal)].position; }
    glm::quat GetIKRotation(AvatarIKGoal goal) const { return goals_[int(goal)].rotation; }
    void SetLookAtPosition(const glm::vec3& p) { lookAt_ = p; }
    // The head's share is 1 and the turn is clamped to 70 degrees unless told otherwise.
    void SetLookAtWeight(float weight, float headWeight = 1.0f, float maxDegrees = 70.0f);
    float lookAtWeight() const { return lookWeight_; }
    glm::vec3 lookAtPosition() const { return lookAt_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    struct Goal {
        glm::vec3 position{0.0f};
        glm::quat rotation{1, 0, 0, 0};
        float positionWeight = 0, rotationWeight = 0;
    };
    void ApplyTransitions();
    void Enter(const std::string& state, float fade);
    void ApplyGoals();

    std::string current_, previous_, queued_;
    float stateTime_ = 0, previousTime_ = 0, fade_ = 0, fadeTime_ = 0;
    std::map<std::string, bool> bools_;
    std::map<std::string, float> floats_;
    Pose pose_, scratch_;
    std::array<Goal, 2> goals_{};
    glm::vec3 lookAt_{0.0f};
    float lookWeight_ = 0, lookHeadWeight_ = 1, lookMaxDegrees_ = 70;
    int animHook_ = 0, ikHook_ = 0;
};

}  // namespace kemora
