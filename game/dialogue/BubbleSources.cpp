// The bubbles' view of the level UI: UImanager's chosen answer and avatar templates.
#include "game/dialogue/BubbleSources.h"

#include "game/story/UImanager.h"

namespace kemora {

bool BubbleSources::UiPresent() { return UImanager::instance.get() != nullptr; }

std::string BubbleSources::AnswerChose() {
    UImanager* ui = UImanager::instance.get();
    return ui ? ui->answerChose : std::string();
}

GameObject* BubbleSources::AvatarTemplate(int id) {
    UImanager* ui = UImanager::instance.get();
    if (!ui) return nullptr;
    switch (id) {
        case 1: return ui->avatarMan.get();
        case 2: return ui->avatarGir.get();
        case 3: return ui->avatarManAlon.get();
        default: return nullptr;
    }
}

}  // namespace kemora
