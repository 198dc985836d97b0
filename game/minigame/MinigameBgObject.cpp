// MinigameBgObject: the endless scroll of one background piece.
#include "game/minigame/MinigameBgObject.h"

#include "engine/core/World.h"
#include "game/minigame/MoveAxes.h"

namespace kemora {

void MinigameBgObject::Update() {
    if (!canMove) return;
    MoveOwnAxes(gameObject(), {-speed * world().time().deltaTime, 0.0f});
    if (max && min && PieceX(gameObject()) <= PieceX(*min)) SetPieceX(gameObject(), PieceX(*max));
}

}  // namespace kemora
