// A level-33 switch the timeline activates: on activation it skips the director forward by the
// heart score (to the wedding for the best score, past the good ending for a bad one).
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class PlayableDirector;

class JumpTimeLine : public Component {
public:
    Ref<PlayableDirector> director;
    float timeTojump = 175.15f;
    bool canJum = true;

protected:
    void OnEnable() override;
};

}  // namespace kemora
