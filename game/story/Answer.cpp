// Answer button handler.
#include "game/story/Answer.h"

#include "engine/ui/Graphic.h"
#include "game/story/AnswerLevel.h"

namespace kemora {

void Answer::Start() { text = GetComponent<Text>(); }

// The question record takes the click only while its answers are open.
void Answer::OnClickChose() {
    Text* t = text ? text.get() : GetComponent<Text>();
    if (answerLevel && t) answerLevel->OnChose(t);
}

}  // namespace kemora
