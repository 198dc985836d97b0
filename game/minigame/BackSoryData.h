// The mini-game's record for one level: the watching girl's animation, the level's obstacle
// templates and its stored target.
#pragma once
#include <string>
#include <vector>

#include "game/minigame/ObjectTemplate.h"

namespace kemora {

struct BackSoryData {
    std::string levelname;
    std::string animationGirl = "Sad Idle";
    std::vector<ObjectTemplateRef> obstaclePrefabs;
    int pointMax = 50;
};

}  // namespace kemora
