// The level state: which girl is played, which level is playing, the heart score, the ending
// thresholds and the answer-click gate.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/progress/GirlType.h"

namespace kemora {

class GameManager : public Component {
public:
    GirlType girlType = GirlType::dreamy;
    static Ref<GameManager> instance;
    bool canClick = false;
    int indexTimeLinelevel = 0;
    int headSum = 0;
    int badEnding = 500;
    int ending = 1000;
    int bestending = 1250;
    bool girlIsTalking = false;
    bool manIsTalking = false;

protected:
    void Awake() override;
};

}  // namespace kemora
