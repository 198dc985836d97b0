#include "game/story/AnswerKeys.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Selectable.h"
#include "game/story/GameManager.h"
#include "game/story/UImanager.h"

namespace kemora {

void AnswerKeys::Update() {
    UImanager* ui = UImanager::instance.get();
    GameManager* gm = GameManager::instance.get();
    if (!ui || !gm || !gm->canClick() || !ui->questionUp()) return;
    const Key keys[] = {Key::Num1, Key::Num2, Key::Num3};
    for (size_t i = 0; i < 3 && i < ui->question.size(); ++i) {
        if (!world().input().GetKeyDown(keys[i])) continue;
        GameObject* answer = ui->question[i].get();
        Button* b = answer ? answer->GetComponent<Button>() : nullptr;
        if (!b) b = answer ? answer->GetComponentInChildren<Button>(true) : nullptr;
        if (b && answer->activeInHierarchy()) b->OnPointerClick();
        return;
    }
}

}  // namespace kemora
