// One background piece of the runner: scrolls left and re-enters at `max` once past `min`.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class MinigameBgObject : public Component {
public:
    float speed = 0;
    Ref<GameObject> max;
    Ref<GameObject> min;
    bool canMove = true;

protected:
    void Update() override;
};

}  // namespace kemora
