// Contact shadows: where one lies this frame, and the shared half-ellipse mesh.
#include "engine/render/ContactShadow.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace kemora {

bool ContactShadow::Placement(glm::vec3& centre, float& scale, float& opacity) const {
    const glm::vec3 caster = transform().position();
    glm::vec3 line(0.0f, groundY, frontZ);
    if (GameObject* g = ground.get()) line = glm::vec3(g->transform().LocalToWorld() * glm::vec4(line, 1.0f));
    const float height = caster.y - line.y;
    const float span = std::max(1e-3f, goneAt - fullUpTo);
    const float up = std::clamp((height - fullUpTo) / span, 0.0f, 1.0f);
    opacity = std::clamp(strength, 0.0f, 1.0f) * (1.0f - up) * (1.0f - up);
    if (opacity <= 0.01f) return false;
    // Higher up, the light spreads: a smaller, fainter patch.
    scale = 1.0f - 0.35f * up;
    centre = {caster.x, line.y, line.z};
    return true;
}

std::shared_ptr<const MeshData> ContactShadowMesh() {
    // A fresh one for each caller: a renderer that keeps its own copy lets the streams go.
    auto m = std::make_shared<MeshData>();
    constexpr int kSegments = 12;
    // Rings from the centre out: the alpha falls slowly at first, then to nothing at the rim.
    constexpr float kRings[] = {0.0f, 0.5f, 1.0f};
    constexpr float kAlpha[] = {1.0f, 0.62f, 0.0f};
    constexpr float kPi = 3.14159265f;
    for (int r = 0; r < 3; ++r) {
        const int count = r == 0 ? 1 : kSegments + 1;
        for (int i = 0; i < count; ++i) {
            const float a = kPi + kPi * float(i) / float(kSegments);  // pi..2pi: the lower half
            m->positions.push_back({kRings[r] * std::cos(a), kRings[r] * std::sin(a), 0.0f});
            m->normals.push_back({0.0f, 0.0f, -1.0f});
            m->colors.push_back({1.0f, 1.0f, 1.0f, kAlpha[r]});
        }
    }
    auto ring = [](int r, int i) { return std::uint32_t(r == 0 ? 0 : 1 + (r - 1) * (kSegments + 1) + i); };
    for (int i = 0; i < kSegments; ++i) m->indices.insert(m->indices.end(), {ring(0, 0), ring(1, i + 1), ring(1, i)});
    for (int i = 0; i < kSegments; ++i)
        m->indices.insert(m->indices.end(),
                          {ring(1, i), ring(1, i + 1), ring(2, i + 1), ring(1, i), ring(2, i + 1), ring(2, i)});
    return m;
}

}  // namespace kemora
