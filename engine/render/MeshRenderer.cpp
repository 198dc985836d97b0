// Skin matrices: bone world matrix times its bind pose, one per bone.
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"

namespace kemora {

void SkinnedMeshRenderer::SkinMatrices(std::vector<glm::mat4>& out) const {
    out.resize(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        GameObject* b = bones[i].get();
        glm::mat4 world = b ? b->transform().LocalToWorld() : glm::mat4(1.0f);
        out[i] = world * (i < bindPoses.size() ? bindPoses[i] : glm::mat4(1.0f));
    }
}

}  // namespace kemora
