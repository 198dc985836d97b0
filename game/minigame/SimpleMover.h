// Constant motion to the left (optionally also upward) for spawned obstacles and captions.
#pragma once
#include "engine/core/Component.h"

namespace kemora {

class SimpleMover : public Component {
public:
    float speed = 5.0f;
    bool moveUp = false;

protected:
    void Update() override;
};

}  // namespace kemora
