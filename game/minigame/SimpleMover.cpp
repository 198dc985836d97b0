// SimpleMover: left at `speed`, or left at a third of it and up at twice it.
#include "game/minigame/SimpleMover.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/minigame/MoveAxes.h"

namespace kemora {

void SimpleMover::Update() {
    float step = world().time().deltaTime;
    if (!moveUp) {
        MoveOwnAxes(gameObject(), {-speed * step, 0.0f});
    } else {
        MoveOwnAxes(gameObject(), {-speed / 3.0f * step, 0.0f});
        MoveOwnAxes(gameObject(), {0.0f, 2.0f * speed * step});
    }
}

}  // namespace kemora
