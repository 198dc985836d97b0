// Building a character from a model file.
#include "game/characters/ModelCharacter.h"

#include <array>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/animation/Animator.h"
#include "engine/core/ContentFile.h"
#include "engine/core/World.h"
#include "engine/render/ContactShadow.h"
#include "game/characters/CharacterFace.h"

namespace kemora {

namespace {

using HB = HumanBone;

// The procedural rig's tree, which the clips and the inverse kinematics are written for.
constexpr int kParent[kHumanBoneCount] = {-1, 0, 1, 2, 3, 2, 5, 6, 2, 8, 9, 0, 11, 12, 0, 14, 15};

glm::vec3 Origin(const glm::mat4& m) { return glm::vec3(m[3]); }

// The node that carries the skinned body: the first node with a skin and a mesh with a
// skinned part.
int BodyNode(const ModelFile& m) {
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        const ModelNode& n = m.nodes[i];
        if (n.skin < 0 || n.mesh < 0) continue;
        for (const ModelPart& p : m.meshes[static_cast<size_t>(n.mesh)].parts)
            if (p.skinned) return static_cast<int>(i);
    }
    return -1;
}

// The human bone a node stands for: the node itself or its nearest ancestor named as one.
int HumanBoneOf(const ModelFile& m, int node) {
    for (int n = node; n >= 0; n = m.nodes[static_cast<size_t>(n)].parent)
        for (int b = 0; b < kHumanBoneCount; ++b)
            if (m.nodes[static_cast<size_t>(n)].name == BoneName(static_cast<HB>(b))) return b;
    return BoneIndex(HB::Hips);
}

glm::vec4 MaterialColour(const ModelFile& m, int material) {
    if (material < 0 || static_cast<size_t>(material) >= m.materials.size()) return glm::vec4(1.0f);
    return m.materials[static_cast<size_t>(material)].baseColor;
}

// Appends a part to `out` with `xf` applied (positions; normals and morph offsets by its
// linear part) and the material's colour folded into the vertex colours, so one mesh draws
// every part.
void Append(const ModelFile& m, const ModelPart& p, const glm::mat4& xf, ModelPart& out) {
    const MeshData& src = p.mesh;
    MeshData& dst = out.mesh;
    const auto base = static_cast<std::uint32_t>(dst.positions.size());
    const size_t n = src.positions.size();
    const glm::mat3 lin(xf);
    const glm::mat3 nrm = glm::transpose(glm::inverse(lin));
    const glm::vec4 tint = MaterialColour(m, p.material);
    for (size_t i = 0; i < n; ++i) {
        dst.positions.push_back(glm::vec3(xf * glm::vec4(src.positions[i], 1.0f)));
        glm::vec3 nv = i < src.normals.size() ? nrm * src.normals[i] : glm::vec3(0, 1, 0);
        float len = glm::length(nv);
        dst.normals.push_back(len > 1e-8f ? nv / len : glm::vec3(0, 1, 0));
        dst.uvs.push_back(i < src.uvs.size() ? src.uvs[i] : glm::vec2(0.0f));
        dst.colors.push_back((i < src.colors.size() ? src.colors[i] : glm::vec4(1.0f)) * tint);
    }
    for (std::uint32_t idx : src.indices) dst.indices.push_back(base + idx);
    // Morph targets by name: a target the earlier parts lacked starts at zero offsets.
    for (const ModelMorph& mm : p.morphs) {
        ModelMorph* t = nullptr;
        for (ModelMorph& have : out.morphs)
            if (have.name == mm.name) t = &have;
        if (!t) {
            out.morphs.push_back({mm.name, std::vector<glm::vec3>(base, glm::vec3(0.0f)), {}});
            t = &out.morphs.back();
        }
        for (size_t i = 0; i < n; ++i) t->positions.push_back(i < mm.positions.size() ? lin * mm.positions[i] : glm::vec3(0.0f));
    }
    for (ModelMorph& t : out.morphs) t.positions.resize(dst.positions.size(), glm::vec3(0.0f));
}

GameObject* PieceObject(World& world, const ModelFile& m, int node, const char* name, Transform* headBone,
                        glm::vec3 headJoint, std::shared_ptr<ModelPart>* keep) {
    GameObject* o = world.CreateObject(name, headBone);
    if (node < 0 || m.nodes[static_cast<size_t>(node)].mesh < 0) return o;  // the model has no such piece
    const glm::mat4 w = m.NodeWorld(node);
    // The object sits where the node does, below the head bone; its mesh keeps the node's turn
    // and scale baked in.
    o->transform().localPosition = Origin(w) - headJoint;
    glm::mat4 lin = w;
    lin[3] = glm::vec4(0, 0, 0, 1);
    auto part = std::make_shared<ModelPart>();
    for (const ModelPart& p : m.meshes[static_cast<size_t>(m.nodes[static_cast<size_t>(node)].mesh)].parts)
        if (!p.skinned) Append(m, p, lin, *part);
    auto* r = o->AddComponent<MeshRenderer>();
    r->material.rim = 0.2f;
    r->mesh = std::make_shared<MeshData>(part->mesh);
    if (keep) *keep = std::move(part);
    return o;
}

}  // namespace

std::string CheckCharacterModel(const ModelFile& m) {
    for (int b = 0; b < kHumanBoneCount; ++b)
        if (m.FindNode(BoneName(static_cast<HB>(b))) < 0) return "no bone " + std::string(BoneName(static_cast<HB>(b)));
    int body = BodyNode(m);
    if (body < 0) return "no skinned body mesh";
    const ModelSkin& skin = m.skins[static_cast<size_t>(m.nodes[static_cast<size_t>(body)].skin)];
    if (skin.joints.empty()) return "the body's skin has no joints";
    int head = m.FindNode("HeadMesh");
    if (head < 0 || m.nodes[static_cast<size_t>(head)].mesh < 0) return "no HeadMesh";
    return "";
}

CharacterModelLoad LoadCharacterModel(const std::string& contentRoot, const std::string& relative) {
    CharacterModelLoad out;
    std::string bytes, why;
    if (!ReadContentFile(contentRoot, relative, bytes, why)) {
        out.error = relative + ": " + why;
        return out;
    }
    ModelLoad load = LoadModelBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, relative);
    if (!load.model) {
        out.error = load.error;
        return out;
    }
    if (std::string lack = CheckCharacterModel(*load.model); !lack.empty()) {
        out.error = relative + ": " + lack + " (not a character model)";
        return out;
    }
    out.model = std::make_shared<const ModelFile>(std::move(*load.model));
    return out;
}

std::shared_ptr<const MeshData> ModelBodyMesh(const ModelFile& m) {
    // Vertices brought to the model's space at rest (what the skin's bind matrices undo), bone
    // indices from the skin's joints to human bones.
    const int bodyNode = BodyNode(m);
    if (bodyNode < 0) return nullptr;
    const ModelNode& bn = m.nodes[static_cast<size_t>(bodyNode)];
    const ModelSkin& skin = m.skins[static_cast<size_t>(bn.skin)];
    if (skin.joints.empty()) return nullptr;
    const glm::mat4 bindShape = m.NodeWorld(skin.joints[0]) * skin.inverseBind[0];
    std::vector<int> jointBone(skin.joints.size());
    for (size_t j = 0; j < skin.joints.size(); ++j) jointBone[j] = HumanBoneOf(m, skin.joints[j]);
    ModelPart body;
    for (const ModelPart& p : m.meshes[static_cast<size_t>(bn.mesh)].parts) {
        if (!p.skinned) continue;
        Append(m, p, bindShape, body);
        for (size_t i = 0; i < p.mesh.positions.size(); ++i) {
            glm::ivec4 bi = p.mesh.boneIndices[i];
            glm::ivec4 out;
            for (int k = 0; k < 4; ++k) {
                int j = bi[k];
                out[k] = j >= 0 && static_cast<size_t>(j) < jointBone.size() ? jointBone[static_cast<size_t>(j)] : 0;
            }
            body.mesh.boneIndices.push_back(out);
            body.mesh.boneWeights.push_back(p.mesh.boneWeights[i]);
        }
    }
    return std::make_shared<MeshData>(std::move(body.mesh));
}

std::array<glm::vec3, kHumanBoneCount> ModelJoints(const ModelFile& m) {
    std::array<glm::vec3, kHumanBoneCount> at{};
    for (int b = 0; b < kHumanBoneCount; ++b)
        if (int n = m.FindNode(BoneName(static_cast<HB>(b))); n >= 0) at[b] = Origin(m.NodeWorld(n));
    return at;
}

bool SameJoints(const std::array<glm::vec3, kHumanBoneCount>& a, const std::array<glm::vec3, kHumanBoneCount>& b) {
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (glm::distance(a[i], b[i]) > 0.001f) return false;
    return true;
}

bool SameJoints(const ModelFile& a, const ModelFile& b) { return SameJoints(ModelJoints(a), ModelJoints(b)); }

CharacterParts BuildModelCharacterObjects(World& world, const ModelFile& m, const std::string& objectName,
                                          Transform* parent) {
    CharacterParts parts;
    GameObject* root = world.CreateObject(objectName, parent);
    parts.root = root;
    // Joint places in the model's space at rest.
    const std::array<glm::vec3, kHumanBoneCount> at = ModelJoints(m);
    std::array<GameObject*, kHumanBoneCount> bones{};
    for (int i = 0; i < kHumanBoneCount; ++i) {
        int p = kParent[i];
        Transform* pt = p < 0 ? &root->transform() : &bones[p]->transform();
        bones[i] = world.CreateObject(std::string(BoneName(static_cast<HB>(i))), pt);
        bones[i]->transform().localPosition = at[i] - (p < 0 ? glm::vec3(0.0f) : at[p]);
    }
    GameObject* headBone = bones[BoneIndex(HB::Head)];
    parts.headBone = headBone;
    const glm::vec3 headJoint = at[BoneIndex(HB::Head)];

    // The head comes first under the head bone, the hair pieces after it.
    std::shared_ptr<ModelPart> face;
    parts.head = PieceObject(world, m, m.FindNode("HeadMesh"), "HeadMesh", &headBone->transform(), headJoint, &face);
    parts.hair = PieceObject(world, m, m.FindNode("Hair"), "Hair", &headBone->transform(), headJoint, nullptr);
    parts.hair1 = PieceObject(world, m, m.FindNode("Hair1"), "Hair1", &headBone->transform(), headJoint, nullptr);
    parts.hair2 = PieceObject(world, m, m.FindNode("Hair2"), "Hair2", &headBone->transform(), headJoint, nullptr);

    std::shared_ptr<const MeshData> body = ModelBodyMesh(m);
    GameObject* bodyObject = world.CreateObject("Body", &root->transform());
    auto* sk = bodyObject->AddComponent<SkinnedMeshRenderer>();
    sk->mesh = std::move(body);
    sk->material.rim = 0.2f;
    for (int i = 0; i < kHumanBoneCount; ++i) {
        sk->bones.push_back(bones[i]);
        // Bones rest unturned at their joints, so a bind matrix only moves the joint to the origin.
        sk->bindPoses.push_back(glm::translate(glm::mat4(1.0f), -at[i]));
    }
    parts.body = bodyObject;
    parts.bodyRenderer = sk;

    auto* anim = root->AddComponent<Animator>();
    for (int i = 0; i < kHumanBoneCount; ++i) anim->skeleton.bones[i] = bones[i];
    anim->skeleton.CaptureRest();
    parts.animator = anim;

    if (face) {
        auto* f = parts.head->AddComponent<CharacterFace>();
        f->renderer = parts.head->GetComponent<MeshRenderer>();
        f->animator = anim;
        f->part = std::move(face);
        f->speaker = objectName == "girl" || objectName == "man" ? objectName : "";
    }
    // A soft shadow on the ground under the feet, in the space the character stands in (as the
    // built-from-proportions characters have).
    if (parent) root->AddComponent<ContactShadow>()->ground = &parent->gameObject();
    else root->AddComponent<ContactShadow>();
    return parts;
}

}  // namespace kemora
