// Frame recording shared by every backend, camera helpers and the built-in primitive meshes.
#include "engine/platform/Renderer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"

namespace kemora {

// Records one frame as plain data, hands it to the backend, and builds camera matrices and
// primitive meshes. BeginFrame empties the list, SetCamera opens a view over a range of the shared
// mesh and sprite arrays, the draw calls append to those arrays, and EndFrame counts them and
// passes the list to Submit. The list is not cleared after Submit, so it stays readable until the
// next BeginFrame. The light is not reset between frames, so the last one set carries over. The
// camera and mesh builders touch no renderer state.
void Renderer::BeginFrame(int width, int height, Color clear) {
    list_.Reset();
    list_.width = width;
    list_.height = height;
    list_.clear = clear;
    clipStack_.clear();
    currentClip_ = -1;
}

void Renderer::DrawMesh(MeshId mesh, const glm::mat4& model, const Material& material,
                        std::span<const glm::mat4> bones) {
    // Must come before the push below: CurrentView may open a default view, which has to take its
    // firstMesh while this mesh is not yet in the list, or its range would start one too far.
    ++CurrentView().meshCount;
    MeshDraw draw{mesh, model, material, std::uint32_t(list_.bones.size()), 0};
    if (!bones.empty()) {
        size_t n = std::min<size_t>(bones.size(), kMaxBones);
        if (bones.size() > kMaxBones)
            Log::Warning("RENDER: mesh has more than 64 bones; extra bones are ignored");
        list_.bones.insert(list_.bones.end(), bones.begin(), bones.begin() + std::ptrdiff_t(n));
        draw.boneCount = std::uint32_t(n);
    }
    list_.meshes.push_back(draw);
}

View& Renderer::CurrentView() {
    if (list_.views.empty()) SetCamera(Camera3D{});
    return list_.views.back();
}

// Earlier views need no closing, since a view's counts grow only while it is the last. With 5
// meshes recorded, the new view gets firstMesh 5 and the next DrawMesh makes it cover entry 5.
void Renderer::SetCamera(const Camera3D& camera, Rect viewport) {
    View v;
    v.camera = camera;
    v.light = light_;
    v.viewport = viewport;
    v.firstMesh = std::uint32_t(list_.meshes.size());
    v.firstSprite = std::uint32_t(list_.sprites.size());
    list_.views.push_back(v);
}

// Also relights the open view, including meshes already recorded in it, because a view has one
// light for its whole range.
void Renderer::SetLight(const Light& light) {
    light_ = light;
    if (!list_.views.empty()) list_.views.back().light = light;
}

void Renderer::DrawSprite(const SpriteDraw& sprite) {
    ++CurrentView().spriteCount;
    list_.sprites.push_back(sprite);
}

// Stores the intersection with the current clip, so a draw needs only one index. Outer {0, 0, 100,
// 50} and rect {80, 40, 50, 50} give {80, 40, 20, 10}; rectangles that do not meet give zero width
// or height, not a negative one. The stack keeps the index to return to, and the clip itself stays
// in the list because recorded draws refer to it.
void Renderer::PushClip(Rect rect) {
    if (currentClip_ >= 0) {
        const Rect& outer = list_.clips[size_t(currentClip_)];
        float x0 = std::max(rect.x, outer.x), y0 = std::max(rect.y, outer.y);
        float x1 = std::min(rect.x + rect.w, outer.x + outer.w);
        float y1 = std::min(rect.y + rect.h, outer.y + outer.h);
        rect = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    list_.clips.push_back(rect);
    clipStack_.push_back(currentClip_);
    currentClip_ = int(list_.clips.size()) - 1;
}

void Renderer::PopClip() {
    if (clipStack_.empty()) {
        Log::Warning("RENDER: PopClip without PushClip; call them in pairs");
        return;
    }
    currentClip_ = clipStack_.back();
    clipStack_.pop_back();
}

void Renderer::EndFrame() {
    stats_ = {};
    stats_.meshDraws = int(list_.meshes.size());
    stats_.spriteDraws = int(list_.sprites.size());
    stats_.uiQuads = int(list_.ui.size());
    Submit(list_, stats_);
}

Camera3D Camera3D::Orthographic(float aspect, float size, glm::vec3 position, float nearPlane,
                                float farPlane) {
    Camera3D c;
    c.position = position;
    c.view = glm::lookAt(position, position + glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    float halfW = size * aspect;
    c.projection = glm::ortho(-halfW, halfW, -size, size, nearPlane, farPlane);
    return c;
}

Camera3D Camera3D::Perspective(float aspect, float fovYDegrees, glm::vec3 eye, glm::vec3 target,
                               glm::vec3 up, float nearPlane, float farPlane) {
    Camera3D c;
    c.position = eye;
    c.view = glm::lookAt(eye, target, up);
    c.projection = glm::perspective(glm::radians(fovYDegrees), aspect, nearPlane, farPlane);
    return c;
}

Camera3D Camera3D::FromTransform(const glm::mat4& cameraToWorld, const glm::mat4& projection) {
    Camera3D c;
    c.position = glm::vec3(cameraToWorld[3]);
    c.view = glm::inverse(cameraToWorld);
    c.projection = projection;
    return c;
}

MeshId Renderer::CreateMeshSharing(const MeshData&, MeshId) {
    Log::Warning("RENDER: this renderer cannot share a mesh's streams");
    return 0;
}

// Swapping with an empty temporary frees the storage; clear() would keep the capacity.
void MeshData::ReleaseStreams() {
    std::vector<glm::vec3>().swap(positions);
    std::vector<glm::vec3>().swap(normals);
    std::vector<glm::vec2>().swap(uvs);
    std::vector<glm::vec4>().swap(colors);
    std::vector<glm::ivec4>().swap(boneIndices);
    std::vector<glm::vec4>().swap(boneWeights);
    std::vector<std::uint32_t>().swap(indices);
    streamsReleased = true;
}

MeshData MeshData::Cube(float size) {
    MeshData m;
    float h = size * 0.5f;
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // Two axes spanning the face, chosen so the winding is counter-clockwise seen from outside.
        glm::vec3 a = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        // With this order b, a and n form a right-handed set, so the corners below run
        // counter-clockwise around n.
        glm::vec3 b = glm::cross(a, n);
        auto base = std::uint32_t(m.positions.size());
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const glm::vec2& c : corners) {
            m.positions.push_back((n + b * c.x + a * c.y) * h);
            m.normals.push_back(n);
            m.uvs.push_back({(c.x + 1) * 0.5f, (1 - c.y) * 0.5f});
        }
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return m;
}

// Makes (rings + 1) * (segments + 1) vertices: 17 * 25 = 425 by default. The first and last column
// share positions but have u 0 and 1, so the texture closes at the seam without running backwards.
MeshData MeshData::Sphere(float radius, int rings, int segments) {
    MeshData m;
    rings = std::max(rings, 3);
    segments = std::max(segments, 3);
    for (int r = 0; r <= rings; ++r) {
        float v = float(r) / float(rings);
        float phi = v * 3.14159265f;
        for (int s = 0; s <= segments; ++s) {
            float u = float(s) / float(segments);
            float theta = u * 6.28318531f;
            glm::vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), -std::sin(phi) * std::sin(theta)};
            m.positions.push_back(n * radius);
            m.normals.push_back(n);
            m.uvs.push_back({u, v});
        }
    }
    auto row = std::uint32_t(segments + 1);
    for (std::uint32_t r = 0; r < std::uint32_t(rings); ++r)
        for (std::uint32_t s = 0; s < std::uint32_t(segments); ++s) {
            std::uint32_t a = r * row + s, b = a + row;
            m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    return m;
}

MeshData MeshData::Quad(float width, float height) {
    MeshData m;
    float hw = width * 0.5f, hh = height * 0.5f;
    m.positions = {{-hw, -hh, 0}, {hw, -hh, 0}, {hw, hh, 0}, {-hw, hh, 0}};
    m.normals.assign(4, {0, 0, 1});
    m.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

}  // namespace kemora
