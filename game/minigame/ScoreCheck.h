// The scoring trigger zone: every obstacle that enters it is one point.
#pragma once
#include "engine/core/Component.h"

namespace kemora {

class ScoreCheck : public Component {
public:
    void OnTriggerEnter2D(Collider2D& other) override;
};

}  // namespace kemora
