// Models from glTF 2.0 binary files (.glb): meshes with skins of up to four weights a vertex,
// morph targets, materials with their embedded images, the node tree and animation clips.
// A model file is outside input: every count, index and byte range is checked before it is
// read, and a file that breaks a rule gives one line saying what is wrong and no model, so the
// caller can fall back (the procedural characters, a plain prop). Images are kept as their
// encoded bytes for the image codec; one that is not a PNG or JPEG is dropped with a warning
// and its material keeps its colour.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/Renderer.h"

namespace kemora {

// Limits a model must keep; the engine skins with up to kMaxModelJoints bones.
inline constexpr size_t kMaxModelFileBytes = 64u << 20;
inline constexpr size_t kMaxModelVertices = 1u << 20;  // per primitive
inline constexpr size_t kMaxModelIndices = 3u << 20;   // per primitive
inline constexpr int kMaxModelJoints = 64;
inline constexpr int kMaxModelMorphTargets = 32;
inline constexpr size_t kMaxModelKeys = 1u << 16;  // per channel
inline constexpr int kMaxModelNodes = 4096;

// A node of the file's tree, at its rest pose (local translation, rotation, scale).
struct ModelNode {
    std::string name;
    int parent = -1;
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    int mesh = -1;  // index into ModelFile::meshes
    int skin = -1;  // index into ModelFile::skins
};

struct ModelSkin {
    std::string name;
    std::vector<int> joints;               // node indices; a vertex's bone index j means joints[j]
    std::vector<glm::mat4> inverseBind;    // one per joint (identity when the file gives none)
};

// A morph target: per-vertex offsets added at its weight (normals may be empty).
struct ModelMorph {
    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
};

// One drawable part of a mesh. Skinned parts keep their vertices in mesh space with
// boneIndices into the node's skin; weights sum to 1 on every vertex.
struct ModelPart {
    MeshData mesh;
    int material = -1;
    std::vector<ModelMorph> morphs;
    bool skinned = false;
};

struct ModelMesh {
    std::string name;
    std::vector<ModelPart> parts;
    std::vector<float> weights;  // default morph weights, one per morph target
};

struct ModelMaterial {
    std::string name;
    glm::vec4 baseColor{1.0f};
    int image = -1;  // index into ModelFile::images, or -1
    bool doubleSided = false;
};

struct ModelImage {
    std::string name;
    std::string mimeType;            // "image/png" or "image/jpeg"
    std::vector<std::uint8_t> bytes;  // encoded, as stored in the file
};

enum class ModelChannelPath { Translation, Rotation, Scale, Weights };
enum class ModelInterpolation { Step, Linear, CubicSpline };

// One animated property of one node. values holds one entry per key (vec3 in xyz, quaternion
// as x y z w, morph weights in consecutive entries' x: `count` weights per key); cubic splines
// keep in-tangent, value, out-tangent per key, as the file stores them.
struct ModelChannel {
    int node = -1;
    ModelChannelPath path = ModelChannelPath::Rotation;
    ModelInterpolation interpolation = ModelInterpolation::Linear;
    std::vector<float> times;
    std::vector<glm::vec4> values;
    int weightsPerKey = 1;

    // The value at t seconds (held before the first key and after the last; quaternions are
    // interpolated on the sphere and come back normalised).
    glm::vec4 Sample(float t, int weightIndex = 0) const;
};

struct ModelClip {
    std::string name;
    float length = 0.0f;  // the last key's time
    std::vector<ModelChannel> channels;
};

struct ModelFile {
    std::vector<ModelNode> nodes;  // parents come before their children
    std::vector<ModelSkin> skins;
    std::vector<ModelMesh> meshes;
    std::vector<ModelMaterial> materials;
    std::vector<ModelImage> images;
    std::vector<ModelClip> clips;

    int FindNode(std::string_view name) const;
    const ModelClip* FindClip(std::string_view name) const;
    // The node's rest transform in the model's space (the product down its parents).
    glm::mat4 NodeWorld(int node) const;
};

struct ModelLoad {
    std::optional<ModelFile> model;
    std::string error;                  // why there is no model: "<name>: <what is wrong>"
    std::vector<std::string> warnings;  // what was dropped from a model that loads
};

// Reads a .glb held in memory; `name` is how lines name the file.
ModelLoad LoadModelBytes(std::span<const std::uint8_t> bytes, std::string_view name);
// Reads a .glb file (a regular file of at most kMaxModelFileBytes).
ModelLoad LoadModelFile(const std::string& path);

// Applies morph weights to a part's rest mesh: positions (and normals, renormalised) plus the
// weighted offsets. `out` gets a full copy of the part's streams.
void ApplyMorphs(const ModelPart& part, std::span<const float> weights, MeshData& out);
// The same for positions and normals alone, the streams the weights move: `out` holds those two
// (a mesh that shares the rest with one made by ApplyMorphs).
void ApplyMorphPositions(const ModelPart& part, std::span<const float> weights, MeshData& out);

}  // namespace kemora
