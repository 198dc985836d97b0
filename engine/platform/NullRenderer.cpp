// Headless renderer bookkeeping.
#include "engine/platform/NullRenderer.h"

#include "engine/core/Log.h"

namespace kemora {

// Keeps just the size under a new id; the pixel pointer is never read. A refused size returns 0
// and uses up no id.
TextureId NullRenderer::CreateTexture(int width, int height, const std::uint8_t*) {
    if (width <= 0 || height <= 0) {
        Log::Warning("RENDER: texture size must be positive");
        return 0;
    }
    TextureId id = nextTexture_++;
    textures_[id] = {width, height};
    return id;
}

void NullRenderer::UpdateTexture(TextureId id, int width, int height, const std::uint8_t*) {
    auto it = textures_.find(id);
    if (it == textures_.end() || width <= 0 || height <= 0) {
        Log::Warning("RENDER: UpdateTexture on an unknown texture or with an empty size");
        return;
    }
    // Replaces the whole size, so TextureSize reports the new one from here on.
    it->second = {width, height};
}

glm::ivec2 NullRenderer::TextureSize(TextureId id) const {
    auto it = textures_.find(id);
    // An unknown id gives (0, 0), which neither CreateTexture nor UpdateTexture would store.
    return it == textures_.end() ? glm::ivec2(0) : it->second;
}

MeshId NullRenderer::CreateMesh(const MeshData& data) {
    if (data.positions.empty()) {
        Log::Warning("RENDER: CreateMesh needs at least one position");
        return 0;
    }
    MeshId id = nextMesh_++;
    // The vertex count is all that is kept, for CreateMeshSharing to compare against.
    meshes_[id] = data.positions.size();
    return id;
}

MeshId NullRenderer::CreateMeshSharing(const MeshData& data, MeshId base) {
    auto it = meshes_.find(base);
    // The end() test must come first, as it->second is invalid there. A base of 24 positions
    // refuses data with 23.
    if (it == meshes_.end() || it->second != data.positions.size()) {
        Log::Warning("RENDER: a shared mesh needs a live base with as many vertices");
        return 0;
    }
    MeshId id = nextMesh_++;
    // No link to the base is stored, and the new id can itself serve as a base.
    meshes_[id] = data.positions.size();
    return id;
}

bool NullRenderer::CaptureToPng(const std::string& path) {
    Log::Warning("RENDER: no screen to capture in a headless run (" + Log::Escaped(path) + ")");
    return false;
}

}  // namespace kemora
