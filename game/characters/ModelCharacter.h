// Characters built from a model file (.glb) instead of the procedural shapes. A character model
// holds the 17 humanoid bones by name (Hips, Spine, ... RightFoot), one skinned body mesh on
// them, a "HeadMesh" on the Head bone (the face, with the shape keys named in FaceMorph) and up
// to three hair pieces "Hair", "Hair1", "Hair2" on the Head bone. Only the joints' places are
// taken from the file: the bones are set up with identity rest rotations, as the procedural
// rig has them, so every story clip and the inverse kinematics act on a model the same way.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "engine/animation/Skeleton.h"
#include "engine/render/ModelFile.h"
#include "game/characters/CharacterBuilder.h"

namespace kemora {

struct CharacterModelLoad {
    std::shared_ptr<const ModelFile> model;
    std::string error;  // one line: which file and what is wrong
};

// Reads content_root/relative through the content reader (names only inside the content
// folder) and checks that the model has what a character needs.
CharacterModelLoad LoadCharacterModel(const std::string& contentRoot, const std::string& relative);

// "" when the model can carry a character, else what it lacks ("no bone LeftHand").
std::string CheckCharacterModel(const ModelFile& model);

// The body mesh of a checked model in the model's space at rest, bone indices in HumanBone
// order (null when the model has no skinned body).
std::shared_ptr<const MeshData> ModelBodyMesh(const ModelFile& model);
// The joints' places in the model's space at rest, in HumanBone order.
std::array<glm::vec3, kHumanBoneCount> ModelJoints(const ModelFile& model);

// Whether two models put every joint within a millimetre of the same place (so one's body can
// be worn on the other's bones).
bool SameJoints(const ModelFile& a, const ModelFile& b);
bool SameJoints(const std::array<glm::vec3, kHumanBoneCount>& a, const std::array<glm::vec3, kHumanBoneCount>& b);

// Builds the character's objects from a checked model: bone objects from the joints, a
// SkinnedMeshRenderer with the body and its bind poses, the head object (the head bone's first
// child, with a CharacterFace driving its shape keys) and the hair pieces.
CharacterParts BuildModelCharacterObjects(World& world, const ModelFile& model, const std::string& objectName,
                                          Transform* parent);

}  // namespace kemora
