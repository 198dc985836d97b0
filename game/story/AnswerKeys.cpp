/*
 * Polls the 1, 2 and 3 keys each frame and turns them into clicks on the answer buttons listed by
 * the live UImanager, so a choice runs through the button's own click path. While GameManager
 * refuses clicks, a key is only remembered, and it is spent once clicks are accepted. With no
 * question up, the remembered key is dropped, so it cannot answer a later question.
 */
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
    if (!ui || !gm || !ui->questionUp()) {
        pending_ = -1;
        return;
    }
    const Key keys[] = {Key::Num1, Key::Num2, Key::Num3};
    if (!gm->canClick()) {
        // Every answer shown whole: the player can read them all, so a key now is meant.
        bool allShown = !ui->question.empty();
        for (auto& q : ui->question)
            allShown = allShown && q && q->activeInHierarchy() && q->transform().localScale.x >= 1.0f - 1e-4f;
        if (!allShown) return;
        for (size_t i = 0; i < 3 && i < ui->question.size(); ++i)
            if (world().input().GetKeyDown(keys[i])) pending_ = static_cast<int>(i);
        return;
    }
    for (size_t i = 0; i < 3 && i < ui->question.size(); ++i) {
        // The lowest index wins and one answer is pressed per frame: with 2 remembered and 1
        // pressed now, answer 1 is clicked and the remembered key is discarded.
        if (!world().input().GetKeyDown(keys[i]) && pending_ != static_cast<int>(i)) continue;
        pending_ = -1;
        GameObject* answer = ui->question[i].get();
        Button* b = answer ? answer->GetComponent<Button>() : nullptr;
        if (!b) b = answer ? answer->GetComponentInChildren<Button>(true) : nullptr;
        if (b && answer->activeInHierarchy()) b->OnPointerClick();
        return;
    }
}

}  // namespace kemora
