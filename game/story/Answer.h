// An answer's text: knows its question and passes a click on when answers may be clicked.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class AnswerLevel;
class Text;

class Answer : public Component {
public:
    Ref<AnswerLevel> answerLevel;
    Ref<Text> text;

    void OnClickChose();

protected:
    void Start() override;
};

}  // namespace kemora
