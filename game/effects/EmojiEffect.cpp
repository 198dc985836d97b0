// The pulse.
#include "game/effects/EmojiEffect.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace kemora {

// Eases the target's scale toward maxScale and back toward minScale, with scaleUp holding the
// current direction between frames.
void EmojiEffect::Update() {
    GameObject* t = target.get();
    if (!canScale || !t) return;
    // Capped at 1 so that a long frame lands on the limit instead of overshooting it.
    float k = std::clamp(world().time().deltaTime * speed, 0.0f, 1.0f);
    glm::vec3& s = t->transform().localScale;
    if (scaleUp) {
        s = glm::mix(s, glm::vec3(maxScale), k);
        // Easing covers a fraction of the remaining distance and may never arrive, so the turn
        // comes 0.01 early: at 1.09 for a maxScale of 1.1.
        if (s.x >= maxScale - 0.01f) scaleUp = false;
    } else {
        s = glm::mix(s, glm::vec3(minScale), k);
        if (s.x <= minScale + 0.01f) scaleUp = true;
    }
}

}  // namespace kemora
