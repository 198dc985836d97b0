// Moving mini-game pieces along their own axes: a UI element moves its anchored position, any
// other object its local position (turned by its own rotation). Shared by the movers.
#pragma once
#include <glm/glm.hpp>

namespace kemora {

class GameObject;

void MoveOwnAxes(GameObject& obj, glm::vec2 delta);
// The x the movers compare and reset: anchored x for UI elements, world x otherwise.
float PieceX(const GameObject& obj);
void SetPieceX(GameObject& obj, float x);

}  // namespace kemora
