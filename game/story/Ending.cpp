// Per-girl lookup of an answer's ending record.
#include "game/story/Ending.h"

namespace kemora {

const EnDingForTextAnser* Ending::ForGirl(GirlType g) const {
    switch (g) {
        case GirlType::dreamy: return &endingMộngMơ;
        case GirlType::humorousPersonality: return &endingHàiHước;
        case GirlType::mature: return &endingNghiêmTúc;
    }
    return nullptr;
}

}  // namespace kemora
