// What the scene shows in 3D, as components the scene renderer reads each frame:
// MeshRenderer (a mesh with a lit material at the object's transform), SkinnedMeshRenderer
// (a mesh deformed by bone objects) and SpriteRenderer (a textured quad in the world).
// Mesh data stay on the CPU here; the renderer uploads each shared mesh once.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/platform/Renderer.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/Sprite.h"

namespace kemora {

struct SurfaceMaterial {
    glm::vec4 color{1.0f};
    std::shared_ptr<Texture2D> texture;  // optional
    float rim = 0.25f;
    bool unlit = false;
};

class MeshRenderer : public Component {
public:
    MeshRenderer() { RenderRegistry<MeshRenderer>::Add(this); }
    ~MeshRenderer() override { RenderRegistry<MeshRenderer>::Remove(this); }
    std::shared_ptr<const MeshData> mesh;
    SurfaceMaterial material;
};

class SkinnedMeshRenderer : public Component {
public:
    SkinnedMeshRenderer() { RenderRegistry<SkinnedMeshRenderer>::Add(this); }
    ~SkinnedMeshRenderer() override { RenderRegistry<SkinnedMeshRenderer>::Remove(this); }
    std::shared_ptr<const MeshData> mesh;  // boneIndices index into bones
    SurfaceMaterial material;
    std::vector<Ref<GameObject>> bones;
    std::vector<glm::mat4> bindPoses;  // inverse of each bone's world matrix at bind time
    // Bone matrices for this frame (world from mesh space), filled by SkinMatrices().
    void SkinMatrices(std::vector<glm::mat4>& out) const;
};

class SpriteRenderer : public Component {
public:
    SpriteRenderer() { RenderRegistry<SpriteRenderer>::Add(this); }
    ~SpriteRenderer() override { RenderRegistry<SpriteRenderer>::Remove(this); }
    Ref<Sprite> sprite;
    glm::vec4 color{1.0f};
    glm::vec2 size{1.0f, 1.0f};  // world units at scale 1
    int sortingOrder = 0;
};

}  // namespace kemora
