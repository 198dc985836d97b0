// Builds a character from its description: a humanoid bone tree under a root object, one
// skinned body mesh on it, the head object (the head bone's first child) with the face, and
// three hair pieces as separate objects under the head bone so they can be hidden.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "engine/animation/Skeleton.h"
#include "engine/core/Ref.h"
#include "engine/render/MeshRenderer.h"
#include "game/characters/CharacterDesc.h"

namespace kemora {

class Animator;
class GameObject;
class Transform;
class World;

struct CharacterParts {
    Ref<GameObject> root;
    Ref<GameObject> body;  // carries the SkinnedMeshRenderer
    Ref<SkinnedMeshRenderer> bodyRenderer;
    Ref<GameObject> headBone;
    Ref<GameObject> head;  // the head bone's first child
    Ref<GameObject> hair, hair1, hair2;
    Ref<Animator> animator;
};

// Where the procedural rig puts each joint for a description (character space, HumanBone order).
std::array<glm::vec3, kHumanBoneCount> ProceduralJoints(const CharacterDesc& d);

// The body mesh for a description, in the character's own space (feet at y = 0, facing +z),
// bound to the bones in HumanBone order.
std::shared_ptr<const MeshData> BuildBodyMesh(const CharacterDesc& d);

// Creates the character's objects under parent (the scene's top level when null). The root is
// named objectName and carries an Animator with the skeleton set (no controller yet).
CharacterParts BuildCharacterObjects(World& world, const CharacterDesc& d, const std::string& objectName,
                                     Transform* parent);

}  // namespace kemora
