// A level's stage: the actors, props, bubbles and switches its timeline binds. Built when the
// level's director first builds its graph and dropped when the level is switched off, so only
// the playing level's objects take part in the frame.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "scenes/level/LevelTimeline.h"

namespace kemora {

class AnswerLevel;
class GameObject;
class PlayableDirector;

class LevelStage : public Component {
public:
    std::vector<StageObject> spec;
    Ref<PlayableDirector> director;
    Ref<AnswerLevel> record;  // its question: the actors' poses while it waits
    bool built() const { return static_cast<bool>(stage_); }
    void Build();

protected:
    void OnDisable() override;

private:
    Ref<GameObject> stage_;
};

}  // namespace kemora
