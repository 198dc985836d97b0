// A small state player for UI panels: named states with a length, played one at a time in
// scaled time. Entering a state can show its target, finishing can hide it, and every state
// end raises onStateEnd(state) (the question menu reveals its answers when "Show" has played).
#pragma once
#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"

namespace kemora {

class GameObject;

class UiStateAnimator : public Component {
public:
    struct State {
        double length = 0.5;
        bool showsTarget = false;  // the target is activated when the state starts
        bool hidesTarget = false;  // the target is deactivated when the state ends
    };
    std::map<std::string, State> states;
    Ref<GameObject> target;
    Event<const std::string&> onStateEnd;

    void Play(const std::string& state);
    const std::string& currentState() const { return current_; }
    double stateTime() const { return time_; }
    bool finished() const { return finished_; }

protected:
    void Update() override;

private:
    std::string current_;
    double time_ = 0;
    bool finished_ = true;
};

}  // namespace kemora
