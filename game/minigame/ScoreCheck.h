// The scoring trigger zone: every obstacle that enters it is one point.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class MiniGameManager;

class ScoreCheck : public Component {
public:
    Ref<MiniGameManager> manager;  // the runner it scores for; none: the story's (instance)
    void OnTriggerEnter2D(Collider2D& other) override;
};

}  // namespace kemora
