// UI state playback.
#include "game/story/UiStateAnimator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace kemora {

// An unknown state only logs and leaves the current playback as it was; naming the running state
// restarts it from zero.
void UiStateAnimator::Play(const std::string& state) {
    auto it = states.find(state);
    if (it == states.end()) {
        Log::Warning("UI: " + gameObject().name + " has no state \"" + state + "\"");
        return;
    }
    current_ = state;
    time_ = 0;
    finished_ = false;
    if (it->second.showsTarget && target) target->SetActive(true);
}

void UiStateAnimator::Update() {
    if (finished_) return;
    time_ += world().time().deltaTime;
    auto it = states.find(current_);
    // The small slack ends a state on the step where rounding leaves the summed time a hair below
    // its length.
    if (it == states.end() || time_ + 1e-9 < it->second.length) return;
    finished_ = true;
    if (it->second.hidesTarget && target) target->SetActive(false);
    // A listener may call Play, which rewrites current_, so the event carries a copy.
    std::string ended = current_;
    onStateEnd.Invoke(ended);
}

}  // namespace kemora
