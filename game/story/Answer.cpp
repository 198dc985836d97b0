// Answer button handler.
#include "game/story/Answer.h"

#include "engine/ui/Graphic.h"
#include "game/story/AnswerLevel.h"
#include "game/story/GameManager.h"

namespace kemora {

void Answer::Start() { text = GetComponent<Text>(); }

void Answer::OnClickChose() {
    if (!GameManager::instance || !GameManager::instance->canClick) return;
    // The text cached by Start is preferred; without it, the text is looked up on this object at
    // the click.
    Text* t = text ? text.get() : GetComponent<Text>();
    if (answerLevel && t) answerLevel->OnChose(t);
}

}  // namespace kemora
