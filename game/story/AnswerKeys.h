// Answers by keys: 1, 2 and 3 press the question's first, second and third answer button, once
// the answers are clickable, exactly as a click on that button would (a key does nothing while
// the answers are still coming in, when the button is not clickable, or after one is chosen).
// A key pressed once every answer is on screen but in the short wait before they take clicks
// is kept and presses its answer the moment they do.
#pragma once
#include "engine/core/Component.h"

namespace kemora {

class AnswerKeys : public Component {
public:
    void Update() override;

private:
    int pending_ = -1;  // an answer asked for by key before the answers took clicks
};

}  // namespace kemora
