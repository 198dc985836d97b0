// Builds low-poly character and prop meshes out of simple vertex-coloured shapes (ellipsoids,
// tapered capsules, cones, boxes), each shape bound whole to one bone for skinning.
#pragma once
#include <glm/glm.hpp>
#include <memory>

#include "engine/platform/Renderer.h"

namespace kemora {

class MeshBuilder {
public:
    // Shapes added from now on are bound to this bone (index into the renderer's bones);
    // -1 leaves the mesh rigid.
    void SetBone(int bone) { bone_ = bone; }
    // A smooth ellipsoid around centre with the given radii; `rot` orients it.
    void Ellipsoid(glm::vec3 centre, glm::vec3 radii, glm::vec4 colour, int rings = 10, int segments = 14,
                   glm::mat3 rot = glm::mat3(1.0f));
    // A capsule-like tube from a to b with end radii r0, r1 (rounded ends), squashed along
    // depth by `depthScale` (1 = round).
    // capScale flattens (below 1) the rounded ends along the tube.
    void Capsule(glm::vec3 a, glm::vec3 b, float r0, float r1, glm::vec4 colour, float depthScale = 1.0f,
                 int segments = 12, float capScale = 1.0f);
    // An open-bottom cone (skirts, hats): apex at top, base circle radius r at the bottom.
    void Cone(glm::vec3 top, float topRadius, glm::vec3 bottom, float bottomRadius, glm::vec4 colour,
              float depthScale = 1.0f, int segments = 16);
    void Box(glm::vec3 centre, glm::vec3 half, glm::vec4 colour, glm::mat3 rot = glm::mat3(1.0f));
    // Moves every vertex added so far with `fn` (e.g. to cut a hair cap above the face).
    template <class F>
    void Reshape(size_t fromVertex, F fn) {
        for (size_t i = fromVertex; i < data_.positions.size(); ++i) fn(data_.positions[i], data_.normals[i]);
    }
    size_t vertexCount() const { return data_.positions.size(); }

    std::shared_ptr<const MeshData> Finish();
    MeshData& data() { return data_; }

private:
    void Vertex(glm::vec3 p, glm::vec3 n, glm::vec4 c);
    MeshData data_;
    int bone_ = -1;
};

// "#RRGGBB" to linear-ish display colour (alpha 1); a fallback for anything unreadable.
glm::vec4 HexColour(const std::string& hex, glm::vec4 fallback = glm::vec4(1.0f));

}  // namespace kemora
