// Animation controller component: named states with cross-fades, bool/float parameters, a
// root-motion switch, and a controller asset that can be removed and installed again.
// The skeleton pose and the IK pass hang off this (see Skeleton/IK files).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace kemora {

// A controller asset: which states exist and which one is the default.
struct AnimatorController {
    std::string name;
    std::vector<std::string> states;
    std::string defaultState = "idie";
    bool HasState(const std::string& s) const;
};

class Animator : public Component {
public:
    // None means "no controller": Play does nothing and the pose is left alone.
    std::shared_ptr<AnimatorController> runtimeAnimatorController;
    bool applyRootMotion = false;
    float speed = 1.0f;

    // Jumps (or cross-fades over `fade` seconds) to a named state; unknown states log a warning.
    void Play(const std::string& state, float fade = 0.0f);
    void CrossFade(const std::string& state, float fade) { Play(state, fade); }
    const std::string& currentState() const { return current_; }
    const std::string& previousState() const { return previous_; }
    float stateTime() const { return stateTime_; }  // seconds in the current state
    float fadeWeight() const;                        // 1 when the cross-fade is over

    void SetBool(const std::string& name, bool v) { bools_[name] = v; }
    bool GetBool(const std::string& name) const;
    void SetFloat(const std::string& name, float v) { floats_[name] = v; }
    float GetFloat(const std::string& name) const;

    // Advances state time by the scaled frame step times speed (the animation phase).
    void Advance(float dt);

protected:
    void OnEnable() override;

private:
    std::string current_, previous_;
    float stateTime_ = 0, fade_ = 0, fadeTime_ = 0;
    std::map<std::string, bool> bools_;
    std::map<std::string, float> floats_;
};

}  // namespace kemora
