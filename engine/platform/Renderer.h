// The renderer face: resources (textures, meshes), one frame of draw calls in two passes (3D world,
// then 2D UI in screen pixels), and screen capture. Backends: GLRenderer (OpenGL 3.3 core / GLES 3.0)
// and NullRenderer (headless; keeps the last submitted frame for tests).
//
//   renderer.BeginFrame(w, h, clearColour);         // drawable pixels
//   renderer.SetCamera(Camera3D::Perspective(...)); renderer.SetLight(...);   // starts a 3D view
//   renderer.DrawMesh(mesh, model, material, bones); renderer.DrawSprite(sprite);
//   renderer.DrawUi(UiQuad::Rounded(rect, colour, radius)); renderer.DrawUi(UiQuad::Image(...));
//   renderer.EndFrame();          // executes: per 3D view meshes then sprites; then UI in order
//
// Every SetCamera starts a new 3D view (its own viewport, cleared depth), so one frame can show the
// world through one camera and a character preview through another.
//   renderer.CaptureToPng(path);                     // optional, after EndFrame, before Present
//
// The frame is recorded into a DrawList whose vectors keep their storage, so an idle frame
// allocates nothing. UI coordinates: pixels, origin top-left, y down. Colours are sRGB, straight
// alpha. Ids are plain integers; 0 means none.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace kemora {

using TextureId = std::uint32_t;
using MeshId = std::uint32_t;
constexpr int kMaxBones = 64;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    // 0xRRGGBB.
    static constexpr Color Hex(std::uint32_t rgb, float alpha = 1.0f) {
        return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
                float(rgb & 0xFF) / 255.0f, alpha};
    }
    glm::vec4 vec() const { return {r, g, b, a}; }
    bool operator==(const Color&) const = default;
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    bool operator==(const Rect&) const = default;
};

// Vertex streams of a mesh; every stream but positions is optional (normals default up, uvs 0,
// colours white). Skinned meshes give up to 4 bone indices + weights per vertex.
//
// A mesh that only moves another's vertices (a face's expression, the same head with its shape
// keys applied) sets `sharedFrom` and holds positions and normals alone: its uvs, colours, bone
// streams and indices are those of `sharedFrom` (which has the same vertex count), and the
// renderer keeps one copy of them for all the meshes that share them.
struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;
    std::vector<glm::ivec4> boneIndices;
    std::vector<glm::vec4> boneWeights;
    std::vector<std::uint32_t> indices;
    // Set once a renderer that keeps its own copy has taken the mesh and the streams above were
    // released (SceneRenderer does this); such a mesh cannot be uploaded again.
    bool streamsReleased = false;
    std::shared_ptr<const MeshData> sharedFrom;

    void ReleaseStreams();

    static MeshData Cube(float size = 1.0f);
    static MeshData Sphere(float radius = 0.5f, int rings = 16, int segments = 24);
    static MeshData Quad(float width = 1.0f, float height = 1.0f);  // in XY, facing +Z
};

// A simple lit material: base colour (times optional texture, times vertex colour), lit by one
// directional light plus ambient; a soft rim light brightens silhouettes (characters).
struct Material {
    Color baseColor{};
    TextureId texture = 0;
    float rim = 0.25f;
    bool unlit = false;
};

struct Light {
    glm::vec3 direction{-0.4f, -1.0f, -0.6f};  // the way the light travels
    Color color{0.85f, 0.82f, 0.78f, 1.0f};
    Color ambient{0.36f, 0.36f, 0.42f, 1.0f};
};

struct Camera3D {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec3 position{0.0f};

    // Orthographic camera as the level camera uses it: "size" is half the visible height in world
    // units (4 by default); the width follows the aspect ratio. Looks down -Z from position.
    static Camera3D Orthographic(float aspect, float size = 4.0f, glm::vec3 position = {0, 0, 10},
                                 float nearPlane = 0.1f, float farPlane = 100.0f);
    static Camera3D Perspective(float aspect, float fovYDegrees, glm::vec3 eye, glm::vec3 target,
                                glm::vec3 up = {0, 1, 0}, float nearPlane = 0.1f,
                                float farPlane = 200.0f);
    // From a world transform (camera looks down its local -Z).
    static Camera3D FromTransform(const glm::mat4& cameraToWorld, const glm::mat4& projection);
};

struct MeshDraw {
    MeshId mesh = 0;
    glm::mat4 model{1.0f};
    Material material;
    std::uint32_t firstBone = 0;  // into DrawList::bones
    std::uint32_t boneCount = 0;  // 0: not skinned
};

// A world-space textured quad of 1x1 units centred on its origin, placed by `model`
// (face billboards, sprites). Drawn after meshes with alpha blending, depth-tested.
struct SpriteDraw {
    TextureId texture = 0;
    glm::mat4 model{1.0f};
    Color tint{};
    Rect uv{0, 0, 1, 1};
};

// One UI element: a rectangle with optional rounded corners (SDF, smooth edges), outline and
// texture. A circle is a square with radius = half its side.
struct UiQuad {
    Rect rect;
    Color fill{};
    float radius = 0;
    float outlineWidth = 0;
    Color outline{0, 0, 0, 0};
    TextureId texture = 0;
    Rect uv{0, 0, 1, 1};

    static UiQuad Filled(Rect r, Color c) { return {r, c, 0, 0, {0, 0, 0, 0}, 0, {0, 0, 1, 1}}; }
    static UiQuad Rounded(Rect r, Color c, float radius, float outlineWidth = 0,
                          Color outline = {0, 0, 0, 0}) {
        return {r, c, radius, outlineWidth, outline, 0, {0, 0, 1, 1}};
    }
    static UiQuad Circle(float cx, float cy, float radius, Color c) {
        return {{cx - radius, cy - radius, radius * 2, radius * 2}, c, radius, 0, {0, 0, 0, 0}, 0,
                {0, 0, 1, 1}};
    }
    static UiQuad Image(Rect r, TextureId tex, Color tint = {}, Rect uv = {0, 0, 1, 1}) {
        return {r, tint, 0, 0, {0, 0, 0, 0}, tex, uv};
    }
};

struct UiDraw {
    UiQuad quad;
    int clip = -1;  // index into DrawList::clips, -1 none
};

// One camera's share of the 3D pass: the meshes and sprites recorded after its SetCamera.
struct View {
    Camera3D camera;
    Light light;
    Rect viewport;  // drawable pixels, top-left origin; empty = whole frame
    std::uint32_t firstMesh = 0, meshCount = 0;
    std::uint32_t firstSprite = 0, spriteCount = 0;
};

// Everything one frame submitted. NullRenderer keeps the last one for tests to read.
struct DrawList {
    int width = 0, height = 0;
    Color clear{};
    std::vector<View> views;
    std::vector<MeshDraw> meshes;
    std::vector<glm::mat4> bones;
    std::vector<SpriteDraw> sprites;
    std::vector<UiDraw> ui;
    std::vector<Rect> clips;

    void Reset() {
        views.clear();
        meshes.clear();
        bones.clear();
        sprites.clear();
        ui.clear();
        clips.clear();
    }
};

struct RenderStats {
    int meshDraws = 0;
    int spriteDraws = 0;
    int uiQuads = 0;
    int drawCalls = 0;  // backend calls (batches)
    // What the backend sent to the GPU this frame (meshes outside the view are not sent):
    // triangles, and vertices the vertex stage runs on (a mesh's vertex count, 4 per quad).
    long long triangles = 0;
    long long vertices = 0;
    // The 3D share of those triangles: skinned meshes (the characters) and the rest of the
    // meshes (stage and props); sprites and UI quads are in neither.
    long long skinnedTriangles = 0;
    long long meshTriangles = 0;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // Resources. Pixels are RGBA8, rows top to bottom. Invalid ids are ignored with a log line.
    virtual TextureId CreateTexture(int width, int height, const std::uint8_t* rgba) = 0;
    virtual void UpdateTexture(TextureId id, int width, int height, const std::uint8_t* rgba) = 0;
    virtual void DestroyTexture(TextureId id) = 0;
    virtual glm::ivec2 TextureSize(TextureId id) const = 0;
    virtual MeshId CreateMesh(const MeshData& data) = 0;
    // A mesh with data's positions and normals and every other stream (uvs, colours, bones,
    // indices) of `base`, which stays held while this one lives. 0, with a log line, when base
    // is unknown or has another vertex count, or the backend cannot share.
    virtual MeshId CreateMeshSharing(const MeshData& data, MeshId base);
    virtual void DestroyMesh(MeshId id) = 0;
    // True when CreateMesh keeps a full copy of the mesh (in GPU buffers), so the caller may let
    // its own streams go.
    virtual bool KeepsUploads() const { return false; }

    // Frame recording (shared by every backend).
    void BeginFrame(int width, int height, Color clear);
    // Starts a 3D view; meshes and sprites drawn after it use this camera. The light carries over
    // from the previous view unless SetLight changes it.
    void SetCamera(const Camera3D& camera, Rect viewport = {});
    void SetLight(const Light& light);
    // bones: skinning matrices (model space, one per bone, at most kMaxBones); empty = rigid.
    void DrawMesh(MeshId mesh, const glm::mat4& model, const Material& material,
                  std::span<const glm::mat4> bones = {});
    void DrawSprite(const SpriteDraw& sprite);
    void DrawUi(const UiQuad& quad) { list_.ui.push_back({quad, currentClip_}); }
    // Later UI draws are clipped to rect (screen pixels) until PopClip. Nested clips intersect.
    void PushClip(Rect rect);
    void PopClip();
    void EndFrame();

    // Writes the last rendered frame (back buffer) to a PNG file. False, with a log line, when it
    // cannot (headless, unwritable path).
    virtual bool CaptureToPng(const std::string& path) = 0;
    virtual bool IsHeadless() const = 0;

    const DrawList& frame() const { return list_; }
    const RenderStats& stats() const { return stats_; }

protected:
    // Executes one recorded frame.
    virtual void Submit(const DrawList& list, RenderStats& stats) = 0;

private:
    View& CurrentView();

    DrawList list_;
    Light light_;
    std::vector<int> clipStack_;
    int currentClip_ = -1;
    RenderStats stats_;
};

}  // namespace kemora
