// Dresses a level's stage objects with the characters and effects: story characters by actor
// name, turned three-quarters toward the camera and toward each other; pulsing emoji over
// heads; thought bubbles; and the props by kind (Props.h).
#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/progress/GirlType.h"

namespace kemora {

class GameObject;

// Turns every actor to face the camera side (the direction `toCamera`, in the xz plane), turned
// `turnDegrees` toward the middle of the other actors.
void FaceActorsToEachOther(const std::vector<GameObject*>& actors, glm::vec3 toCamera, float turnDegrees = 40.0f);
// A pulsing emoji (heart, smile, surprise, sad, sweat, angry) built on the object.
void DressEmoji(GameObject& object, const std::string& kind);
// A thought bubble (a world-space cloud with two variants that swell in turn) on the object.
void DressThink(GameObject& object);

}  // namespace kemora
