// OpenGL backend of the renderer: OpenGL 3.3 core on desktop, GLES 3.0 on phones (the shaders carry
// no "#version" line; the matching prefix is put in front at compile time).
// Needs a current GL context (Window::Create makes one). Create() returns nullptr with a log line
// when the shaders do not build.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/platform/Renderer.h"

namespace kemora {

class GLRenderer final : public Renderer {
public:
    static std::unique_ptr<GLRenderer> Create(bool gles);
    ~GLRenderer() override;

    TextureId CreateTexture(int width, int height, const std::uint8_t* rgba) override;
    void UpdateTexture(TextureId id, int width, int height, const std::uint8_t* rgba) override;
    void DestroyTexture(TextureId id) override;
    glm::ivec2 TextureSize(TextureId id) const override;
    MeshId CreateMesh(const MeshData& data) override;
    MeshId CreateMeshSharing(const MeshData& data, MeshId base) override;
    void DestroyMesh(MeshId id) override;
    bool CaptureToPng(const std::string& path) override;
    bool IsHeadless() const override { return false; }
    bool KeepsUploads() const override { return true; }

    // The next submitted frame is drawn with a fragment count per draw call, written to stderr
    // (as KEMORA_DRAW_FRAGMENTS=N does for frame N): a profiling aid.
    static void ProbeNextFrame() { probeNext_ = true; }
    // What the last frame submitted by any GL renderer of the process sent to the GPU (the
    // frame benches read it; the game has one renderer).
    static const RenderStats& LastFrameStats() { return lastStats_; }

    // Reads the back buffer as RGBA8, rows top to bottom (what CaptureToPng writes).
    bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height);

protected:
    void Submit(const DrawList& list, RenderStats& stats) override;

private:
    GLRenderer() = default;
    bool Init(bool gles);
    void DrawMeshes(const DrawList& list, const View& view, RenderStats& stats);
    void DrawSprites(const DrawList& list, const View& view, RenderStats& stats);
    void DrawUiPass(const DrawList& list, RenderStats& stats);
    unsigned TextureOrWhite(TextureId id) const;
    void BeginProbe();
    void Probe(bool begin, const char* what);
    void EndProbe();

    static bool Opaque(const std::uint8_t* rgba, int width, int height);
    void RetainBuffer(unsigned buffer) { ++bufferUsers_[buffer]; }
    void ReleaseBuffer(unsigned buffer);
    std::unordered_map<unsigned, int> bufferUsers_;
    struct GLTexture {
        unsigned name = 0;
        int width = 0, height = 0;
        bool opaque = false;  // every texel's alpha is 255
    };
    struct GLMesh {
        // vbo: the mesh's own vertices; streams: the buffer its uvs, colours and bones are read
        // from (vbo itself, or the base's vbo for a mesh that shares them); ebo: its indices
        // (its own or the base's). Buffers are counted in bufferUsers_ and go with their last user.
        unsigned vao = 0, vbo = 0, ebo = 0, streams = 0;
        bool hasUv = false, skinned = false;  // the layout of `streams`
        int indexCount = 0;
        int vertexCount = 0;
        unsigned indexType = 0x1403;  // GL_UNSIGNED_SHORT, or GL_UNSIGNED_INT from 65,537 vertices
        bool opaque = true;        // every vertex colour's alpha is 1
        bool rigid = true;         // every vertex follows one bone alone (weights 1, 0, 0, 0)
        glm::vec3 centre{0.0f};    // of its bounds, in mesh space (for depth order)
        glm::vec3 half{0.0f};      // half the size of its bounds (a box around the centre)
        float radius = 0.0f;       // of the sphere around the bounds, from the centre
    };
    // One mesh draw of a view in the order it is drawn: opaque ones near to far with blending
    // off (so depth rejects what they cover), then the see-through ones far to near.
    struct MeshOrder {
        float depth;
        std::uint32_t index;
    };
    std::vector<MeshOrder> opaqueOrder_, blendOrder_;
    std::vector<MeshOrder> orderScratch_;  // their sorts' working storage, kept between frames
    struct MeshProgram {
        unsigned program = 0;
        int model, view, proj, normalMat, bones, base, tex, lightDir, lightColor, ambient, rim;
    };
    // The mesh shader's variants, indexed by these bits. Each is linked the first time a draw
    // needs it (llvmpipe keeps about 1.4 MiB per linked program; a level uses three: its props,
    // its characters' bones and its unlit sky and lights). kMeshBlend comes with kMeshBones.
    static constexpr int kMeshTextured = 1, kMeshPerspective = 2, kMeshBones = 4, kMeshBlend = 8,
                         kMeshUnlit = 16, kMeshVariants = 32;
    MeshProgram meshPrograms_[kMeshVariants]{};
    bool meshLinkFailed_[kMeshVariants]{};
    const char* glslPrefix_ = nullptr;
    // Programs are linked through here. The driver keeps its GLSL compiler's built-in functions
    // (about 6.5 MiB of heap) from the first compile on; after a frame that linked anything they
    // are let go (a later link builds them again, about 3.5 ms) and the freed heap pages go back.
    unsigned LinkProgram(const char* prefix, const char* vs, const char* fs);
    void ReleaseCompilerIfUsed();
    bool compilerInUse_ = false;
    const MeshProgram* MeshVariant(int k);
    bool SpriteProgramReady();
    bool spriteLinkFailed_ = false;
    struct SpriteProgram {
        unsigned program = 0;
        int model, view, proj, uvRect, tint, tex;
    } sprite_{};
    struct UiProgram {
        unsigned program = 0;
        int screen, tex, textured;
    } ui_{};
    struct UiVertex {
        float x, y, lx, ly, hx, hy, radius, outline, u, v;
        float fill[4];
        float outlineColor[4];
    };

    std::unordered_map<TextureId, GLTexture> textures_;
    std::unordered_map<MeshId, GLMesh> meshes_;
    TextureId nextTexture_ = 1;
    MeshId nextMesh_ = 1;
    unsigned white_ = 0;
    unsigned spriteVao_ = 0, spriteVbo_ = 0;
    unsigned uiVao_ = 0, uiVbo_ = 0, uiEbo_ = 0;
    size_t uiVboQuads_ = 0, uiEboQuads_ = 0;
    std::vector<UiVertex> uiVertices_;
    std::vector<std::uint32_t> uiKept_;  // this frame's UI quads that can colour a pixel
    int frameW_ = 0, frameH_ = 0;
    // Per-draw fragment counts of one frame (KEMORA_DRAW_FRAGMENTS).
    struct Probed {
        unsigned query = 0;
        std::string what;
        std::uint64_t fragments = 0;
    };
    std::vector<Probed> probes_;
    long submitted_ = 0, probeFrame_ = 0;
    bool probing_ = false;
    static inline bool probeNext_ = false;
    static inline RenderStats lastStats_;
};

}  // namespace kemora
