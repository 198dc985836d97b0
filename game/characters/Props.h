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

}  // namespace kemora
