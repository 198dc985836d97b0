// Low-poly props the levels place by kind (bench, umbrella, table, chair, cup, tree, lamp,
// motorbike, hat, stall, flower, cake, gift, book, ball, moon, star, ...), built as one
// vertex-coloured mesh standing on the ground at the object's origin.
#pragma once
#include <memory>
#include <string>

#include "engine/platform/Renderer.h"

namespace kemora {

class GameObject;

// The mesh for a prop kind; none for a kind without a model.
std::shared_ptr<const MeshData> PropMesh(const std::string& kind);
// Puts the kind's mesh on the object; false (nothing added) for an unknown kind.
bool BuildProp(GameObject& object, const std::string& kind);

// How a prop kind stands on a level's stage: most stand behind the actors; small things a
// character holds or puts down stay near them (on a table, bed or bench at the same x when
// there is one); sky things hang high up far behind; a card floats where it is written.
enum class PropStand { Behind, Held, Sky, Card };
PropStand PropStandFor(const std::string& kind);
// The height of the top a held prop can rest on (table, bed, sofa, bench), 0 for other kinds;
// `halfWidth` is how far from the prop's x that top reaches.
float PropSupportTop(const std::string& kind, float* halfWidth = nullptr);

}  // namespace kemora
