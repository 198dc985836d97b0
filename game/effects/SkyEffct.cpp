// Circling and blinking.
#include "game/effects/SkyEffct.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

namespace kemora {

// Moves a sprite in a small circle and blinks it while the source sprite is fully opaque, and
// otherwise parks it, invisible, at the position read in Awake. Without a target set, the sprite
// on this object is used.
void SkyEffct::Awake() {
    if (!target) target = GetComponent<SpriteRenderer>();
    if (SpriteRenderer* t = target.get()) startPos = t->transform().localPosition;
}

void SkyEffct::Update() {
    SpriteRenderer* s = source.get();
    SpriteRenderer* t = target.get();
    if (!s || !t) return;
    float clock = static_cast<float>(world().time().time);
    if (s->color.a >= 1.0f) {
        t->transform().localPosition =
            startPos + glm::vec3(range * std::sin(clock * speed), range * std::cos(clock * speed), 0);
        // A triangle wave from 0 to 1 and back: at fadeSpeed 3, a clock of 1/3 s gives alpha 1 and
        // 0.5 s gives 0.5, with a full blink every 2/3 s.
        t->color.a = 1.0f - std::abs(std::fmod(clock * fadeSpeed, 2.0f) - 1.0f);
    } else {
        t->transform().localPosition = startPos;
        t->color.a = 0;
    }
}

}  // namespace kemora
