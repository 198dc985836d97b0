// State bookkeeping of the animation controller.
#include "engine/animation/Animator.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace kemora {

bool AnimatorController::HasState(const std::string& s) const {
    return std::find(states.begin(), states.end(), s) != states.end();
}

void Animator::OnEnable() {
    if (current_.empty() && runtimeAnimatorController)
        current_ = runtimeAnimatorController->defaultState;
}

void Animator::Play(const std::string& state, float fade) {
    if (!runtimeAnimatorController) return;
    if (!runtimeAnimatorController->HasState(state)) {
        Log::Warning("ANIM: " + gameObject().name + " has no state \"" + state + "\"");
        return;
    }
    previous_ = current_;
    current_ = state;
    stateTime_ = 0;
    fade_ = std::max(0.0f, fade);
    fadeTime_ = 0;
}

float Animator::fadeWeight() const { return fade_ <= 0 ? 1.0f : std::min(1.0f, fadeTime_ / fade_); }

bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

float Animator::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

void Animator::Advance(float dt) {
    stateTime_ += dt * speed;
    fadeTime_ += dt * speed;
}

}  // namespace kemora
