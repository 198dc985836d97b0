// The display switch on the character's own head: scaled away and hair hidden while photos show.
#include "game/story/Player.h"

#include "engine/core/GameObject.h"
#include "game/progress/KemoraData.h"

namespace kemora {

void Player::OnsLoaded() {
    const bool show = KemoraData::IsAvatarShow();
    const bool hairShown = !show;
    if (head) head->transform().localScale = glm::vec3(show ? 0.0f : 1.0f);
    if (hair) {
        hair->SetActive(hairShown);
        if (hair1) hair1->SetActive(hairShown);
        if (hair2) hair2->SetActive(hairShown);
    }
}

}  // namespace kemora
