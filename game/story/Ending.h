// The record an answer's text carries: a branch group for every girl (EndingName) and, per
// girl, the answer's verdict word (also a branch group name) and whether it is a best answer.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "game/progress/GirlType.h"

namespace kemora {

struct EnDingForTextAnser {
    std::string ending;         // verdict word and branch group for this girl; may be empty
    bool isBestEnding = false;  // a best answer: more hearts at the level end
};

class Ending : public Component {
public:
    std::string EndingName;
    EnDingForTextAnser endingMộngMơ;
    EnDingForTextAnser endingHàiHước;
    EnDingForTextAnser endingNghiêmTúc;
    int answerIndex = -1;  // the answer's position in its question (-1: not from a level file)
    std::string tone;      // whose surface flavour the wording has ("dreamy", "humorous", "mature"; may be empty)

    // The girl's record; null for a girl type outside the three.
    const EnDingForTextAnser* ForGirl(GirlType g) const;
};

}  // namespace kemora
