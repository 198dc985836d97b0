// Shape generators for the procedural meshes.
#include "game/characters/MeshBuilder.h"

#include <cmath>
#include <string>

namespace kemora {

namespace {
// Generates vertex-coloured shapes into one growing MeshData. Each shape notes the current vertex
// count as its base, appends vertices through a helper that also writes the bone binding, and then
// appends triangles indexed from that base. The shapes need not agree on winding, because
// finishing turns triangles to match their normals; it also drops unneeded skinning streams and
// trims the storage. Finishing moves the data out of the builder, so it comes last.
constexpr float kPi = 3.14159265358979f;

// Two unit vectors perpendicular to d.
void Basis(glm::vec3 d, glm::vec3& u, glm::vec3& v) {
    // In effect side is z, or y when d runs nearly along z; a side parallel to d would give a zero
    // cross product that cannot be normalized. For an upright d, u lies along x and v along z.
    glm::vec3 any = std::abs(d.y) < 0.95f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    // Keep u along x where possible so depthScale squashes along z.
    glm::vec3 side = std::abs(d.z) < 0.95f ? glm::vec3(0, 0, 1) : any;
    u = glm::normalize(glm::cross(side, d));
    v = glm::normalize(glm::cross(d, u));
}
}  // namespace

void MeshBuilder::Vertex(glm::vec3 p, glm::vec3 n, glm::vec4 c) {
    data_.positions.push_back(p);
    // A zero normal would become NaN when normalized, so straight up stands in for it.
    data_.normals.push_back(glm::length(n) > 1e-6f ? glm::normalize(n) : glm::vec3(0, 1, 0));
    data_.colors.push_back(c);
    // An unset bone (-1) is stored as 0, since the streams must stay as long as positions; Finish
    // decides whether they are needed. The single weight of 1 makes a shape follow its bone
    // rigidly.
    data_.boneIndices.push_back(glm::ivec4(bone_ < 0 ? 0 : bone_, 0, 0, 0));
    data_.boneWeights.push_back(glm::vec4(1, 0, 0, 0));
}

void MeshBuilder::Ellipsoid(glm::vec3 centre, glm::vec3 radii, glm::vec4 colour, int rings, int segments,
                            glm::mat3 rot) {
    // The grid has (rings + 1) * (segments + 1) vertices, 11 * 15 = 165 by default. The last
    // column repeats the first, so the index a + 1 never has to wrap round.
    auto base = static_cast<std::uint32_t>(data_.positions.size());
    for (int r = 0; r <= rings; ++r) {
        float phi = kPi * float(r) / float(rings);  // 0 at the top
        for (int s = 0; s <= segments; ++s) {
            float th = 2 * kPi * float(s) / float(segments);
            glm::vec3 unit(std::sin(phi) * std::sin(th), std::cos(phi), std::sin(phi) * std::cos(th));
            glm::vec3 p = rot * (unit * radii);
            // Dividing by the radii, where the position multiplies, gives the true ellipsoid
            // normal, which leans towards the short axes. No radius may be 0.
            glm::vec3 n = rot * (unit / radii);
            Vertex(centre + p, n, colour);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            std::uint32_t a = base + r * (segments + 1) + s, b = a + segments + 1;
            data_.indices.insert(data_.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
}

void MeshBuilder::Capsule(glm::vec3 a, glm::vec3 b, float r0, float r1, glm::vec4 colour, float depthScale,
                          int segments, float capScale) {
    glm::vec3 d = b - a;
    float len = glm::length(d);
    // Coinciding ends give no direction to build around, so nothing is added, not even the rounded
    // caps.
    if (len < 1e-6f) return;
    d /= len;
    glm::vec3 u, v;
    Basis(d, u, v);
    // Rings: a hemisphere at a, the tube, a hemisphere at b.
    const int cap = 4;
    struct Ring {
        glm::vec3 c;
        float r;
        float along;  // normal tilt along d
    };
    std::vector<Ring> rings;
    for (int i = 0; i <= cap; ++i) {
        // The angle falls from 90 to 0 degrees, so the rings grow from a point beyond a to full
        // radius r0 at a. The second loop mirrors this at b, and the tube is simply the band
        // between the two sets.
        float ang = kPi / 2 * (1 - float(i) / cap);
        rings.push_back({a - d * (r0 * capScale * std::sin(ang)), r0 * std::cos(ang), -std::sin(ang)});
    }
    for (int i = 0; i <= cap; ++i) {
        float ang = kPi / 2 * float(i) / cap;
        rings.push_back({b + d * (r1 * capScale * std::sin(ang)), r1 * std::cos(ang), std::sin(ang)});
    }
    auto base = static_cast<std::uint32_t>(data_.positions.size());
    for (const Ring& ring : rings)
        for (int s = 0; s <= segments; ++s) {
            float th = 2 * kPi * float(s) / float(segments);
            glm::vec3 radial = u * std::sin(th) + v * (std::cos(th) * depthScale);
            // The depth part is divided by depthScale because a squashed surface faces more along
            // its squashed axis; the floor of 0.05 keeps a flat shape from dividing by zero.
            glm::vec3 n = u * std::sin(th) + v * (std::cos(th) / std::max(depthScale, 0.05f));
            // Cosine of the tilt: 1 along the tube, 0 at the cap tips, where the normal becomes
            // purely d. The max guards the root against a rounding error below zero.
            float side = std::sqrt(std::max(0.0f, 1 - ring.along * ring.along));
            Vertex(ring.c + radial * ring.r, glm::normalize(n) * side + d * ring.along, colour);
        }
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int s = 0; s < segments; ++s) {
            std::uint32_t i0 = base + std::uint32_t(r * (segments + 1) + s), i1 = i0 + segments + 1;
            data_.indices.insert(data_.indices.end(), {i0, i0 + 1, i1, i0 + 1, i1 + 1, i1});
        }
}

void MeshBuilder::Cone(glm::vec3 top, float topRadius, glm::vec3 bottom, float bottomRadius, glm::vec4 colour,
                       float depthScale, int segments) {
    glm::vec3 d = bottom - top;
    float len = glm::length(d);
    if (len < 1e-6f) return;
    d /= len;
    glm::vec3 u, v;
    Basis(d, u, v);
    // Widening towards the bottom tips the normals back towards the top. A hat going from radius
    // 0.01 to 0.5 over a height of 0.3 has slope 0.49 / 0.3, about 1.63.
    float slope = (bottomRadius - topRadius) / len;
    auto base = static_cast<std::uint32_t>(data_.positions.size());
    for (int ring = 0; ring < 2; ++ring) {
        glm::vec3 c = ring ? bottom : top;
        float r = ring ? bottomRadius : topRadius;
        for (int s = 0; s <= segments; ++s) {
            float th = 2 * kPi * float(s) / float(segments);
            glm::vec3 radial = u * std::sin(th) + v * (std::cos(th) * depthScale);
            // depthScale divides here, so it must not be 0.
            glm::vec3 n = glm::normalize(u * std::sin(th) + v * std::cos(th) / depthScale) - d * slope;
            Vertex(c + radial * r, n, colour);
        }
    }
    for (int s = 0; s < segments; ++s) {
        std::uint32_t i0 = base + s, i1 = i0 + segments + 1;
        data_.indices.insert(data_.indices.end(), {i0, i0 + 1, i1, i0 + 1, i1 + 1, i1});
    }
    // Close the top with a fan so hats and skirts have no hole at the apex.
    auto centre = static_cast<std::uint32_t>(data_.positions.size());
    Vertex(top, -d, colour);
    for (int s = 0; s < segments; ++s)
        data_.indices.insert(data_.indices.end(), {centre, base + s + 1, base + s});
}

void MeshBuilder::Box(glm::vec3 centre, glm::vec3 half, glm::vec4 colour, glm::mat3 rot) {
    static const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // u must not be parallel to n, so the top and bottom faces take x and the others y. Each
        // face owns its 4 vertices, 24 in the box, which keeps the edges hard.
        glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        glm::vec3 v = glm::cross(n, u);
        auto base = static_cast<std::uint32_t>(data_.positions.size());
        for (int i = 0; i < 4; ++i) {
            // The corners run round the face as (-1,-1), (1,-1), (1,1), (-1,1); the two triangles
            // below rely on that order to share a diagonal.
            float su = (i == 0 || i == 3) ? -1.0f : 1.0f, sv = (i < 2) ? -1.0f : 1.0f;
            glm::vec3 p = (n + u * su + v * sv) * half;
            Vertex(centre + rot * p, rot * n, colour);
        }
        data_.indices.insert(data_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

std::shared_ptr<const MeshData> MeshBuilder::Finish() {
    // The renderer lights back faces with flipped normals, so every triangle must wind
    // counter-clockwise seen from outside: turn round any whose face normal disagrees with its
    // vertex normals.
    auto& ix = data_.indices;
    for (size_t t = 0; t + 2 < ix.size(); t += 3) {
        const glm::vec3& a = data_.positions[ix[t]];
        const glm::vec3& b = data_.positions[ix[t + 1]];
        const glm::vec3& c = data_.positions[ix[t + 2]];
        glm::vec3 face = glm::cross(b - a, c - a);
        glm::vec3 n = data_.normals[ix[t]] + data_.normals[ix[t + 1]] + data_.normals[ix[t + 2]];
        // Swapping two corners reverses the winding. A triangle without area gives 0 and is left
        // alone.
        if (glm::dot(face, n) < 0) std::swap(ix[t + 1], ix[t + 2]);
    }
    // Only the last bone set is tested here, and a single nonzero index keeps both streams, so a
    // skinned mesh should end with its bone still set.
    if (bone_ < 0 && data_.boneIndices.size() == data_.positions.size()) {
        bool anyBone = false;
        for (auto& b : data_.boneIndices) anyBone |= b.x != 0;
        if (!anyBone) {
            data_.boneIndices = {};
            data_.boneWeights = {};
        }
    }
    // The streams grew by doubling; the mesh lives as long as its scene, so it keeps only
    // what it holds (up to half of a character's vertex memory was spare capacity).
    data_.positions.shrink_to_fit();
    data_.normals.shrink_to_fit();
    data_.uvs.shrink_to_fit();
    data_.colors.shrink_to_fit();
    data_.boneIndices.shrink_to_fit();
    data_.boneWeights.shrink_to_fit();
    data_.indices.shrink_to_fit();
    return std::make_shared<MeshData>(std::move(data_));  // mutable: a renderer may release its streams
}

glm::vec4 HexColour(const std::string& hex, glm::vec4 fallback) {
    std::string h = hex;
    if (!h.empty() && h[0] == '#') h = h.substr(1);
    // The leading '#' is optional but exactly six characters must remain. "#FF8000" gives
    // 0xFF8000, split into 255, 128 and 0, so the result is (1, 0.502, 0, 1).
    if (h.size() != 6) return fallback;
    try {
        unsigned long v = std::stoul(h, nullptr, 16);
        return {float((v >> 16) & 0xFF) / 255.0f, float((v >> 8) & 0xFF) / 255.0f, float(v & 0xFF) / 255.0f, 1.0f};
    } catch (...) {
        return fallback;
    }
}

}  // namespace kemora
