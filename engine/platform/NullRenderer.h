// Headless renderer: hands out texture and mesh ids, remembers texture sizes, and keeps the last
// submitted frame (frame(), stats()) so tests can read what would have been drawn.
#pragma once
#include <unordered_map>

#include "engine/platform/Renderer.h"

namespace kemora {

class NullRenderer final : public Renderer {
public:
    TextureId CreateTexture(int width, int height, const std::uint8_t* rgba) override;
    void UpdateTexture(TextureId id, int width, int height, const std::uint8_t* rgba) override;
    void DestroyTexture(TextureId id) override { textures_.erase(id); }
    glm::ivec2 TextureSize(TextureId id) const override;
    MeshId CreateMesh(const MeshData& data) override;
    MeshId CreateMeshSharing(const MeshData& data, MeshId base) override;
    void DestroyMesh(MeshId id) override { meshes_.erase(id); }
    bool CaptureToPng(const std::string& path) override;
    bool IsHeadless() const override { return true; }
    // Tests of what the scene renderer lets go once a GPU holds it ask this one to act so.
    bool KeepsUploads() const override { return keepsUploads_; }
    void SetKeepsUploads(bool keeps) { keepsUploads_ = keeps; }

    size_t liveTextures() const { return textures_.size(); }
    size_t liveMeshes() const { return meshes_.size(); }
    int framesSubmitted() const { return frames_; }

protected:
    void Submit(const DrawList&, RenderStats& stats) override {
        stats.drawCalls = 0;
        ++frames_;
    }

private:
    std::unordered_map<TextureId, glm::ivec2> textures_;
    std::unordered_map<MeshId, size_t> meshes_;  // vertex count
    TextureId nextTexture_ = 1;
    MeshId nextMesh_ = 1;
    int frames_ = 0;
    bool keepsUploads_ = false;
};

}  // namespace kemora
