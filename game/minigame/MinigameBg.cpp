// MinigameBg: hands its speed and markers to the pieces under `content`.
#include "game/minigame/MinigameBg.h"

#include "engine/core/GameObject.h"
#include "game/minigame/MinigameBgObject.h"

namespace kemora {

// Adds a scrolling piece to each direct child of `content` and copies the settings in once, so a
// later change to `speed`, `max` or `min` here does not reach the pieces.
void MinigameBg::Start() {
    if (!content) return;
    for (Transform* child : content->transform().children()) {
        auto* piece = child->gameObject().AddComponent<MinigameBgObject>();
        piece->speed = speed;
        piece->max = max;
        piece->min = min;
    }
}

void MinigameBg::StopMove() {
    if (!content) return;
    // A child added after Start carries no piece and is skipped.
    for (Transform* child : content->transform().children())
        if (auto* piece = child->gameObject().GetComponent<MinigameBgObject>()) piece->canMove = false;
}

}  // namespace kemora
