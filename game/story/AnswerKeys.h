// Answers by keys: 1, 2 and 3 press the question's first, second and third answer button, once
// the answers are clickable, exactly as a click on that button would (a key does nothing while
// the answers are still coming in, when the button is not clickable, or after one is chosen).
#pragma once
#include "engine/core/Component.h"

namespace kemora {

class AnswerKeys : public Component {
public:
    void Update() override;
};

}  // namespace kemora
