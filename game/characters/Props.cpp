// Prop shapes.
#include "game/characters/Props.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/ContactShadow.h"
#include "engine/render/MeshRenderer.h"
#include "engine/core/Transform.h"
#include <glm/gtc/matrix_transform.hpp>

#include "game/characters/MeshBuilder.h"

namespace kemora {

namespace {
// Lets the shape code below write colours as plain hex constants; the result is the vec4 that
// MeshBuilder takes for each shape.
glm::vec4 C(std::uint32_t hex) { return Color::Hex(hex).vec(); }

void Legs(MeshBuilder& mb, float w, float d, float h, float r, glm::vec4 c) {
    for (float x : {-w, w})
        for (float z : {-d, d}) mb.Capsule({x, 0.02f, z}, {x, h, z}, r, r, c, 1, 6);
}

// Builds a new mesh on each call by comparing the kind with one branch after another; PropMesh
// does the sharing. Box takes a centre and half sizes, so the bench seat at y 0.42 with half
// height 0.04 has its top at 0.46. PropSupportTop and PropSeat repeat such heights by hand, so a
// change of shape here has to be carried over there.
std::shared_ptr<const MeshData> Make(const std::string& k) {
    MeshBuilder mb;
    const glm::vec4 wood = C(0xB07A4A), darkWood = C(0x7A5232), metal = C(0x5A5E66);
    if (k == "bench") {
        mb.Box({0, 0.42f, 0}, {0.8f, 0.04f, 0.22f}, wood);
        mb.Box({0, 0.72f, -0.2f}, {0.8f, 0.12f, 0.03f}, wood);
        Legs(mb, 0.7f, 0.16f, 0.4f, 0.03f, metal);
    } else if (k == "table") {
        mb.Capsule({0, 0.72f, 0}, {0, 0.74f, 0}, 0.55f, 0.55f, C(0xF2EDE4), 0.75f, 20, 0.1f);
        mb.Capsule({0, 0.02f, 0}, {0, 0.72f, 0}, 0.05f, 0.05f, metal, 1, 8);
        mb.Capsule({0, 0.0f, 0}, {0, 0.02f, 0}, 0.25f, 0.25f, metal, 0.75f, 12, 0.2f);
    } else if (k == "chair") {
        mb.Box({0, 0.45f, 0}, {0.22f, 0.03f, 0.22f}, wood);
        mb.Box({0, 0.75f, -0.2f}, {0.22f, 0.2f, 0.025f}, wood);
        Legs(mb, 0.18f, 0.18f, 0.44f, 0.022f, darkWood);
    } else if (k == "cup") {
        mb.Cone({0, 0.16f, 0}, 0.07f, {0, 0.0f, 0}, 0.055f, C(0xFFFFFF), 1, 14);
        mb.Capsule({0, 0.145f, 0}, {0, 0.15f, 0}, 0.062f, 0.062f, C(0x6B3E22), 1, 14, 0.1f);
        mb.Capsule({0.08f, 0.12f, 0}, {0.08f, 0.05f, 0}, 0.015f, 0.015f, C(0xFFFFFF), 1, 6);
    } else if (k == "tree") {
        mb.Capsule({0, 0, 0}, {0, 1.3f, 0}, 0.14f, 0.1f, C(0x8A5A36), 1, 10);
        // Named because the culling below tests against the same ellipsoid that is drawn; if the
        // two differed, visible parts of the side clumps could be dropped.
        const glm::vec3 crown{0, 1.75f, 0}, crownRadii{0.75f, 0.65f, 0.6f};
        mb.Ellipsoid(crown, crownRadii, C(0x5FAF5A), 10, 14);
        // Marks where the side clumps' vertices begin. It has to be read after the trunk and crown
        // are added and before the first clump, because the loop below tells the clumps' triangles
        // by their vertex numbers alone.
        const auto sides = static_cast<std::uint32_t>(mb.data().positions.size());
        mb.Ellipsoid({0.45f, 1.45f, 0.15f}, {0.45f, 0.4f, 0.4f}, C(0x6CBF62), 8, 12);
        mb.Ellipsoid({-0.45f, 1.5f, 0.1f}, {0.45f, 0.4f, 0.4f}, C(0x57A454), 8, 12);
        // Trees stand upright and are seen from the front (the level's camera looks along +z):
        // the side clumps' triangles wholly behind the crown are never seen, so they are not
        // kept. A triangle is behind when its corners lie inside the crown's outline and
        // farther than the crown's front, taken a margin farther than the true ellipsoid: its
        // facets lie inside it, at most 4 % of a radius, which is at most 6 % of the depth
        // radius along z within 0.8 of the outline. The front is convex, so the whole triangle
        // is then behind.
        MeshData& d = mb.data();
        // Tests one corner. In the middle of the outline r2 is 0, so the front lies at z = -0.6
        // and the margin moves the limit to -0.54: a point at z = -0.5 counts as behind, one at
        // -0.55 does not.
        auto behindCrown = [&](const glm::vec3& p) {
            const float u = (p.x - crown.x) / crownRadii.x, v = (p.y - crown.y) / crownRadii.y;
            const float r2 = u * u + v * v;
            // Leaving here also keeps the root below well defined, since 1 - r2 is then more than
            // 0.36.
            if (r2 >= 0.8f * 0.8f) return false;
            // The near side of the crown is its low z, hence the minus. With r2 = 0.5 the front
            // has curved back to about -0.42.
            const float front = crown.z - crownRadii.z * std::sqrt(1.0f - r2);
            return p.z > front + 0.1f * crownRadii.z;
        };
        std::vector<std::uint32_t> kept;
        kept.reserve(d.indices.size());
        // Walks the index list one triangle at a time; the t + 2 bound keeps the read of three
        // indices inside the vector.
        for (size_t t = 0; t + 2 < d.indices.size(); t += 3) {
            // Points into d.indices, which stays untouched until the loop is over; the survivors
            // are collected in a separate vector for that reason.
            const std::uint32_t* tri = &d.indices[t];
            // Trunk and crown triangles have corners below the mark, so they are kept whatever
            // their place.
            const bool side = tri[0] >= sides && tri[1] >= sides && tri[2] >= sides;
            if (side && behindCrown(d.positions[tri[0]]) && behindCrown(d.positions[tri[1]]) &&
                behindCrown(d.positions[tri[2]]))
                continue;
            kept.insert(kept.end(), tri, tri + 3);
        }
        // Only the index list is replaced. Vertices that no kept triangle uses are still in
        // positions at this point, so the vertex numbers in the kept triangles remain right.
        d.indices = std::move(kept);
    } else if (k == "lamp") {
        mb.Capsule({0, 0, 0}, {0, 2.3f, 0}, 0.05f, 0.04f, C(0x3A3F4A), 1, 8);
        mb.Ellipsoid({0, 2.45f, 0}, {0.16f, 0.2f, 0.16f}, C(0xFFE9A8), 8, 10);
        mb.Cone({0, 2.7f, 0}, 0.02f, {0, 2.52f, 0}, 0.22f, C(0x3A3F4A), 1, 12);
    } else if (k == "umbrella" || k == "umbrella_open") {
        // Both kinds give the same open umbrella. The shaft starts at the origin, and PropGrip's
        // offset of -0.6 relies on that to put the hand 0.6 up the shaft.
        mb.Capsule({0, 0.0f, 0}, {0, 1.9f, 0}, 0.02f, 0.02f, C(0x333333), 1, 6);
        mb.Cone({0, 2.2f, 0}, 0.02f, {0, 1.85f, 0}, 0.8f, C(0x4A90D9), 1, 16);
    } else if (k == "motorbike") {
        for (float x : {-0.55f, 0.55f}) mb.Capsule({x, 0.3f, -0.06f}, {x, 0.3f, 0.06f}, 0.28f, 0.28f, C(0x222222), 1, 14, 0.3f);
        mb.Capsule({-0.45f, 0.55f, 0}, {0.45f, 0.6f, 0}, 0.16f, 0.2f, C(0xD8403A), 0.8f, 12);
        mb.Box({-0.1f, 0.78f, 0}, {0.35f, 0.05f, 0.16f}, C(0x2A2A2A));
        mb.Capsule({0.55f, 0.5f, 0}, {0.45f, 1.05f, 0}, 0.035f, 0.035f, metal, 1, 6);
        mb.Capsule({0.45f, 1.05f, -0.3f}, {0.45f, 1.05f, 0.3f}, 0.03f, 0.03f, metal, 1, 6);
    } else if (k == "hat") {
        mb.Cone({0, 0.35f, 0}, 0.01f, {0, 0.05f, 0}, 0.5f, C(0xE6D296), 1, 20);
    } else if (k == "stall") {
        mb.Box({0, 0.45f, 0}, {0.9f, 0.45f, 0.4f}, C(0xC98A50));
        mb.Box({0, 0.93f, 0.1f}, {0.88f, 0.03f, 0.38f}, C(0xE8D2A6));
        // Five pieces from x = -0.6 to 0.6 in alternating colours. Their centres at 1.02 with
        // radius 0.09 sink them 0.03 into the counter, whose top is at 0.96, so none seems to
        // float.
        for (int i = 0; i < 5; ++i)
            mb.Ellipsoid({-0.6f + 0.3f * float(i), 1.02f, 0.15f}, glm::vec3(0.09f),
                         i % 2 ? C(0xF25C3C) : C(0xFFC43C), 6, 8);
        for (float x : {-0.85f, 0.85f}) mb.Capsule({x, 0.9f, 0.35f}, {x, 1.9f, 0.35f}, 0.03f, 0.03f, darkWood, 1, 6);
        // The strips are 0.3 wide and 0.3 apart, so they meet edge to edge from x = -0.9 to 0.9
        // and make one striped awning.
        for (int i = 0; i < 6; ++i)
            mb.Box({-0.75f + 0.3f * float(i), 1.95f, 0.35f}, {0.15f, 0.06f, 0.3f}, i % 2 ? C(0xFFFFFF) : C(0xE84A5F));
    } else if (k == "flower") {
        mb.Capsule({0, 0, 0}, {0, 0.35f, 0}, 0.012f, 0.012f, C(0x4E9A4A), 1, 5);
        for (int i = 0; i < 6; ++i) {
            // Petals sit every sixth of a turn in the upright xy plane, so the bloom faces along
            // z. For i = 1 the angle is 1.047 and the petal's centre is about (0.03, 0.43).
            float a = 6.2831853f * float(i) / 6;
            mb.Ellipsoid({std::cos(a) * 0.06f, 0.38f + std::sin(a) * 0.06f, 0}, {0.045f, 0.045f, 0.02f}, C(0xFF7FAE), 5, 6);
        }
        mb.Ellipsoid({0, 0.38f, 0.015f}, glm::vec3(0.035f), C(0xFFD24A), 5, 6);
    } else if (k == "cake") {
        mb.Capsule({0, 0.0f, 0}, {0, 0.16f, 0}, 0.3f, 0.3f, C(0xFFF1E0), 1, 18, 0.1f);
        mb.Capsule({0, 0.18f, 0}, {0, 0.3f, 0}, 0.2f, 0.2f, C(0xF6A8C0), 1, 18, 0.1f);
        // Candles at x = -0.08, 0 and 0.08 stand on the upper tier, which ends at y = 0.3; a flame
        // hangs just over each.
        for (int i = 0; i < 3; ++i) {
            float x = -0.08f + 0.08f * float(i);
            mb.Capsule({x, 0.3f, 0}, {x, 0.42f, 0}, 0.012f, 0.012f, C(0x8AC8F0), 1, 5);
            mb.Ellipsoid({x, 0.45f, 0}, {0.012f, 0.025f, 0.012f}, C(0xFFB020), 4, 5);
        }
    } else if (k == "gift") {
        mb.Box({0, 0.15f, 0}, {0.16f, 0.15f, 0.16f}, C(0xE84A5F));
        // The ribbon is 0.005 larger than the box in height and depth, so its faces stand clear of
        // the box's faces and do not flicker against them.
        mb.Box({0, 0.15f, 0}, {0.03f, 0.155f, 0.165f}, C(0xFFD24A));
        for (float s : {1.0f, -1.0f}) mb.Ellipsoid({s * 0.06f, 0.33f, 0}, {0.07f, 0.04f, 0.03f}, C(0xFFD24A), 5, 6);
    } else if (k == "book") {
        mb.Box({0, 0.03f, 0}, {0.14f, 0.03f, 0.1f}, C(0x4A6FB0));
        mb.Box({0.005f, 0.03f, 0}, {0.13f, 0.025f, 0.095f}, C(0xFFFBF0));
    } else if (k == "ball") {
        mb.Ellipsoid({0, 0.2f, 0}, glm::vec3(0.2f), C(0xFF6B4A), 10, 14);
    } else if (k == "moon") {
        mb.Ellipsoid({0, 0, 0}, glm::vec3(0.45f), C(0xFFF4C0), 12, 16);
    } else if (k == "star") {
        for (int i = 0; i < 5; ++i) {
            // The added quarter turn points the first spike straight up. The next one, i = 1, has
            // its tip near (-0.19, 0.06).
            float a = 6.2831853f * float(i) / 5 + 1.5708f;
            mb.Cone({std::cos(a) * 0.2f, std::sin(a) * 0.2f, 0}, 0.005f, {0, 0, 0}, 0.08f, C(0xFFE060), 0.5f, 8);
        }
    } else if (k == "bed" || k == "sofa") {
        // Bed and sofa share one frame with its top at 0.45, the height both have in
        // PropSupportTop and PropSeat. Only the colours differ: the bed has a wooden headboard,
        // the sofa a back in its own cloth.
        glm::vec4 c = k == "bed" ? C(0xF4F0FA) : C(0x7A9CC6);
        mb.Box({0, 0.25f, 0}, {0.9f, 0.2f, 0.45f}, c);
        mb.Box({0, 0.6f, -0.4f}, {0.9f, 0.25f, 0.08f}, k == "bed" ? wood : c);
    } else if (k == "ring") {
        const int n = 12;
        for (int i = 0; i < n; ++i) {
            // Each piece runs from its own angle to the next one's, and the twelfth ends at a full
            // turn, which closes the band. The centre at y = 0.06 equals the radius, so the band's
            // middle line touches the origin's height.
            float a0 = 6.2831853f * float(i) / n, a1 = 6.2831853f * float(i + 1) / n;
            mb.Capsule({std::cos(a0) * 0.06f, 0.06f + std::sin(a0) * 0.06f, 0}, {std::cos(a1) * 0.06f, 0.06f + std::sin(a1) * 0.06f, 0},
                       0.012f, 0.012f, C(0xE8C66A), 1, 5);
        }
        mb.Ellipsoid({0, 0.13f, 0}, glm::vec3(0.025f), C(0xE8F6FF), 5, 6);
    } else if (k == "phone") {
        mb.Box({0, 0.1f, 0}, {0.05f, 0.1f, 0.01f}, C(0x22252C));
    } else if (k == "tent") {
        mb.Cone({0, 1.2f, 0}, 0.02f, {0, 0, 0}, 1.0f, C(0xF2A03D), 0.8f, 4);
    } else if (k == "campfire") {
        for (int i = 0; i < 3; ++i) {
            // 2.094 is a third of a turn. Each log starts low on one side and ends a little higher
            // on the other, for i = 0 from (0.25, 0.05, 0) to (-0.2, 0.08, 0), so the three cross
            // in the middle.
            float a = 2.094f * float(i);
            mb.Capsule({std::cos(a) * 0.25f, 0.05f, std::sin(a) * 0.25f}, {-std::cos(a) * 0.2f, 0.08f, -std::sin(a) * 0.2f}, 0.04f, 0.04f, darkWood, 1, 6);
        }
        mb.Cone({0, 0.55f, 0}, 0.01f, {0, 0.05f, 0}, 0.18f, C(0xFF8A2A), 1, 10);
        mb.Cone({0, 0.38f, 0.02f}, 0.01f, {0, 0.05f, 0.02f}, 0.1f, C(0xFFE14A), 1, 8);
    } else if (k == "door") {
        mb.Box({0, 1.0f, 0}, {0.45f, 1.0f, 0.04f}, C(0x9A6A44));
        mb.Ellipsoid({0.33f, 1.0f, 0.06f}, glm::vec3(0.04f), C(0xE8C66A), 5, 6);
    } else if (k == "bus_stop") {
        for (float x : {-0.9f, 0.9f}) mb.Capsule({x, 0, -0.3f}, {x, 2.2f, -0.3f}, 0.04f, 0.04f, metal, 1, 6);
        mb.Box({0, 2.25f, 0}, {1.1f, 0.05f, 0.5f}, C(0x4A90A0));
        mb.Box({0, 1.2f, -0.35f}, {0.9f, 0.8f, 0.02f}, C(0xCFE8EE));
        mb.Box({0, 0.45f, -0.2f}, {0.8f, 0.04f, 0.16f}, wood);
    } else if (k == "bus") {
        const glm::vec4 body = C(0x3FA37A), trim = C(0xF4E9D0), glass = C(0xBFE3EC);
        // The body's near face is at z = -0.55. The stripe, windows and door are centred at -0.56
        // with half depth 0.01, so they lie on that face; they are modelled only on the side
        // toward the camera.
        mb.Box({0, 1.05f, 0}, {1.9f, 0.8f, 0.55f}, body);
        mb.Box({0, 1.88f, 0}, {1.85f, 0.06f, 0.5f}, trim);
        mb.Box({0, 0.5f, -0.56f}, {1.9f, 0.08f, 0.01f}, trim);
        // Windows run from x = -1.45 to 1.03, and the last ends at 1.27, which leaves room before
        // the door's edge at 1.42.
        for (int i = 0; i < 5; ++i) mb.Box({-1.45f + 0.62f * float(i), 1.3f, -0.56f}, {0.24f, 0.26f, 0.01f}, glass);
        mb.Box({1.62f, 0.95f, -0.56f}, {0.2f, 0.55f, 0.01f}, C(0x2F7A5C));
        for (float x : {-1.2f, 1.2f}) mb.Capsule({x, 0.28f, -0.45f}, {x, 0.28f, -0.6f}, 0.27f, 0.27f, C(0x23252B), 1, 14, 0.3f);
        mb.Ellipsoid({1.9f, 0.75f, -0.3f}, glm::vec3(0.07f), C(0xFFE9A8), 5, 6);
    } else if (k == "lake") {
        mb.Box({0, 0.2f, 0}, {5.0f, 0.2f, 0.6f}, C(0x7FB8D6));
        // Ripples on the near face: heights cycle through 0.12, 0.26 and 0.40 and half lengths
        // alternate between 0.3 and 0.35, so the rows look uneven without any random numbers.
        for (int i = 0; i < 9; ++i)
            mb.Box({-4.2f + 1.05f * float(i), 0.12f + 0.14f * float(i % 3), -0.61f}, {0.3f + 0.05f * float(i % 2), 0.018f, 0.01f}, C(0xD8EEF6));
        mb.Box({0, 0.42f, -0.62f}, {5.0f, 0.03f, 0.02f}, C(0xB9A58A));
    } else if (k == "rain") {
        glm::mat3 slant(glm::rotate(glm::mat4(1.0f), 0.22f, glm::vec3(0, 0, 1)));
        // A fixed start value gives the same drops each time the mesh is made, so the rain does
        // not change when PropMesh has to build it again.
        std::uint32_t s = 7;
        for (int i = 0; i < 160; ++i) {
            // Steps the generator; unsigned overflow wraps by definition and is part of the
            // sequence. It is stepped once for x and once for y, so adding a draw would move all
            // later drops.
            s = s * 1664525u + 1013904223u;
            // Takes 16 bits from the middle of the state, 0 to 65535, and scales them to x from -9
            // to 9. The same way y below falls between 0.3 and 6.3.
            float x = -9.0f + 18.0f * float((s >> 8) & 0xFFFF) / 65535.0f;
            s = s * 1664525u + 1013904223u;
            float y = 0.3f + 6.0f * float((s >> 8) & 0xFFFF) / 65535.0f;
            mb.Box({x, y, 0.0f}, {0.01f, 0.2f, 0.005f}, i % 3 ? C(0xB8CCE0) : C(0xE2ECF6), slant);
        }
    } else if (k == "cinema_screen") {
        // The layers step toward the camera: the surround's near face is at z = 0, the screen's at
        // -0.01, and the two patches of picture reach -0.03, so each shows in front of the one
        // before.
        mb.Box({0, 2.0f, 0.03f}, {3.1f, 1.5f, 0.03f}, C(0x3A2A35));
        mb.Box({0, 2.0f, 0}, {2.9f, 1.3f, 0.01f}, C(0xF6F0FF));
        mb.Ellipsoid({-0.8f, 2.2f, -0.02f}, {0.9f, 0.5f, 0.01f}, C(0xC9D8F6), 8, 12);
        mb.Ellipsoid({1.0f, 1.6f, -0.02f}, {0.7f, 0.35f, 0.01f}, C(0xF9D5DC), 8, 12);
    } else if (k == "ferris_wheel") {
        const glm::vec4 frame = C(0xF2F2F8);
        // With a radius of 2.0 the lowest rim point is at y = 0.6, and the cabin hanging there
        // reaches down to 0.28, clear of the ground. Raising the radius without the hub would use
        // up that gap.
        glm::vec3 hub{0, 2.6f, 0};
        const int n = 12;
        for (int i = 0; i < n; ++i) {
            float a0 = 6.2831853f * float(i) / n, a1 = 6.2831853f * float(i + 1) / n;
            glm::vec3 p0 = hub + glm::vec3(std::cos(a0), std::sin(a0), 0) * 2.0f, p1 = hub + glm::vec3(std::cos(a1), std::sin(a1), 0) * 2.0f;
            mb.Capsule(p0, p1, 0.04f, 0.04f, frame, 1, 5);
            // One spoke per step is enough, since p1 is the p0 of the next step.
            mb.Capsule(hub, p0, 0.02f, 0.02f, frame, 1, 4);
            const std::uint32_t cabins[4] = {0xE8758F, 0xF2B36B, 0x8ECAE6, 0xB8E0A5};
            mb.Box(p0 - glm::vec3(0, 0.18f, 0.05f), {0.14f, 0.14f, 0.1f}, C(cabins[i % 4]));
        }
        mb.Ellipsoid(hub, glm::vec3(0.15f), C(0xF2B36B), 6, 8);
        // The supports stand 0.2 behind the wheel, so the cabins and spokes are drawn in front of
        // them.
        for (float s : {-1.0f, 1.0f}) mb.Capsule({s * 1.1f, 0, 0.2f}, hub + glm::vec3(0, 0, 0.2f), 0.06f, 0.05f, C(0x8C6470), 1, 6);
    } else if (k == "chessboard") {
        mb.Box({0, 0.35f, 0}, {0.3f, 0.35f, 0.3f}, darkWood);
        // Sixteen squares of side 0.14 cover x and z from -0.28 to 0.28. They rest on the block's
        // top at 0.70 and end at 0.72, where the pieces start and which PropSupportTop gives as
        // the top.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                mb.Box({-0.21f + 0.14f * float(c), 0.71f, -0.21f + 0.14f * float(r)}, {0.07f, 0.01f, 0.07f}, (r + c) % 2 ? C(0x3A2A20) : C(0xF2E6D0));
        for (int i = 0; i < 3; ++i) {
            mb.Capsule({-0.15f + 0.15f * float(i), 0.72f, -0.2f}, {-0.15f + 0.15f * float(i), 0.82f, -0.2f}, 0.03f, 0.02f, C(0xFFFBF0), 1, 6);
            mb.Capsule({-0.15f + 0.15f * float(i), 0.72f, 0.2f}, {-0.15f + 0.15f * float(i), 0.82f, 0.2f}, 0.03f, 0.02f, C(0x2A2A2A), 1, 6);
        }
    } else if (k == "flower_bed" || k == "flower_pot") {
        // Flowers growing: a patch of blooms on the ground, or a pot of them.
        const bool pot = k == "flower_pot";
        if (pot) mb.Cone({0, 0.32f, 0}, 0.17f, {0, 0.0f, 0}, 0.12f, C(0xC4704A), 1, 12);
        const int n = pot ? 5 : 9;
        for (int i = 0; i < n; ++i) {
            // Dividing by n - 1 puts the first and last flower at the very ends: -0.45 and 0.45
            // for the bed, -0.1 and 0.1 for the pot. n must therefore stay above 1. The tops cycle
            // through three heights.
            const float x = (pot ? 0.2f : 0.9f) * (float(i) / float(n - 1) - 0.5f), top = (pot ? 0.55f : 0.3f) + 0.05f * float(i % 3);
            // In the pot the stems start at 0.3, just under the rim at 0.32, so their lower ends
            // stay hidden.
            const float base = pot ? 0.3f : 0.0f;
            mb.Capsule({x, base, 0}, {x, top, 0}, 0.012f, 0.012f, C(0x4E9A4A), 1, 5);
            mb.Ellipsoid({x, top + 0.03f, 0}, {0.06f, 0.05f, 0.03f}, i % 3 == 0 ? C(0xFF7FAE) : i % 3 == 1 ? C(0xFFD24A) : C(0xF2F2F8), 5, 6);
        }
    } else if (k == "log") {
        // A fallen trunk to sit on by the fire.
        mb.Capsule({-0.75f, 0.23f, 0}, {0.75f, 0.23f, 0}, 0.23f, 0.22f, C(0x7A5232), 1, 12);
        for (float x : {-0.76f, 0.76f}) mb.Ellipsoid({x, 0.23f, 0}, {0.02f, 0.2f, 0.2f}, C(0xC9A070), 6, 10);
    } else if (k == "stove") {
        // A kitchen range: the oven below, two rings on the hob, a pot on one of them.
        mb.Box({0, 0.45f, 0}, {0.45f, 0.45f, 0.32f}, C(0xE9E6E1));
        mb.Box({0, 0.91f, 0}, {0.46f, 0.02f, 0.33f}, C(0x2E2F33));
        // The oven door and the handle below lie at the near face, z = -0.32; the back panel
        // stands at the far side, so the hob and pot are seen in front of it.
        mb.Box({0, 0.42f, -0.325f}, {0.36f, 0.26f, 0.01f}, C(0x3B3D44));
        mb.Box({0, 0.72f, -0.33f}, {0.3f, 0.02f, 0.015f}, metal);
        for (float x : {-0.22f, 0.22f}) mb.Capsule({x, 0.93f, 0}, {x, 0.94f, 0}, 0.13f, 0.13f, C(0x1E1F22), 1, 14, 0.2f);
        mb.Capsule({0.22f, 0.95f, 0}, {0.22f, 1.15f, 0}, 0.15f, 0.15f, C(0xB8BCC4), 1, 14, 0.1f);
        mb.Box({0, 1.25f, 0.3f}, {0.46f, 0.35f, 0.02f}, C(0xD9D4CC));
    } else if (k == "divider") {
        // The wall between two homes: a deep partition seen edge-on, the other home's wall (a
        // softer colour, its own window with the night in it) on its right.
        mb.Box({0, 1.6f, 1.4f}, {0.09f, 1.6f, 1.4f}, C(0x5A4C66));
        mb.Box({2.6f, 1.6f, 2.75f}, {2.5f, 1.6f, 0.04f}, C(0xF1C9C4));
        // The window is built in thin layers, each a little nearer the camera: wall face at 2.71,
        // night pane to 2.68, bars to 2.67, moon to 2.66. Moving one in z can hide it behind
        // another.
        mb.Box({2.6f, 1.75f, 2.7f}, {0.55f, 0.45f, 0.02f}, C(0x2C2F5A));
        mb.Box({2.6f, 1.75f, 2.68f}, {0.02f, 0.45f, 0.01f}, C(0xFFF3E8));
        mb.Box({2.6f, 1.75f, 2.68f}, {0.55f, 0.02f, 0.01f}, C(0xFFF3E8));
        mb.Ellipsoid({2.85f, 1.95f, 2.67f}, {0.1f, 0.1f, 0.01f}, C(0xFFF4C0), 8, 10);
    } else if (k == "chapter_card") {
        // Centred on the origin, not standing on it, because a card floats where it is placed. The
        // bars reach z = -0.02, in front of the paper's face at -0.01.
        mb.Box({0, 0, 0.02f}, {0.95f, 0.55f, 0.02f}, C(0xF4C6D0));
        mb.Box({0, 0, 0}, {0.88f, 0.48f, 0.01f}, C(0xFFFAF5));
        mb.Box({0, 0.15f, -0.015f}, {0.5f, 0.05f, 0.005f}, C(0xE8758F));
        mb.Box({0, -0.05f, -0.015f}, {0.65f, 0.03f, 0.005f}, C(0xC9A0AA));
        mb.Box({0, -0.18f, -0.015f}, {0.4f, 0.03f, 0.005f}, C(0xC9A0AA));
    } else {
        // Null is the sign for an unknown kind; PropMesh passes it on and BuildProp turns it into
        // false.
        return nullptr;
    }
    return mb.Finish();
}
}  // namespace

// Looks the kind up in a map of weak references and builds only when no living mesh is found. The
// map has no lock, so two threads must not call this at once.
std::shared_ptr<const MeshData> PropMesh(const std::string& kind) {
    // Shared while some object shows it, made again after: a windowed renderer lets the streams
    // of a mesh it has uploaded go, so a mesh kept beyond its scene could not be shown again.
    static std::map<std::string, std::weak_ptr<const MeshData>> cache;
    // A kind asked for the first time gets an empty entry here, and lock gives null for it just as
    // for a mesh whose last owner is gone.
    if (auto kept = cache[kind].lock()) return kept;
    auto mesh = Make(kind);
    // The map does not keep the mesh alive; the returned pointer does. A caller that drops it at
    // once makes the next call build the mesh again.
    cache[kind] = mesh;
    return mesh;
}

// Set the object's parent and scale before calling: both are read once here for the shadow and not
// followed afterwards.
bool BuildProp(GameObject& object, const std::string& kind) {
    auto mesh = PropMesh(kind);
    // Checked before any component is added, so that an unknown kind leaves the object as it was.
    if (!mesh) return false;
    auto* r = object.AddComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    r->material.rim = 0.1f;
    // Things standing on the ground cast a soft shadow as wide as they are (sky things and
    // cards do not); one lifted onto a table is too high up for it to show.
    if (PropStand stand = PropStandFor(kind); stand == PropStand::Behind || stand == PropStand::Held || stand == PropStand::Seat) {
        float half = 0.0f;
        // The widest reach from x = 0 on either side, in the mesh's own units; the pointer was
        // moved into the renderer above, so it is read from there.
        for (const glm::vec3& p : r->mesh->positions) half = std::max(half, std::abs(p.x));
        auto* shadow = object.AddComponent<ContactShadow>();
        if (Transform* parent = object.transform().parent()) shadow->ground = &parent->gameObject();
        // The limits apply before the object's scale. A bench reaches 0.8 and gets 0.88; a bus
        // reaches about 1.97 and is held at 1.2, which a scale of 2 would then make 2.4.
        shadow->halfWidth = std::clamp(half * 1.1f, 0.08f, 1.2f) * object.transform().localScale.x;
        shadow->depth = std::clamp(half * 0.3f, 0.05f, 0.16f);
        shadow->goneAt = 0.6f;
    }
    return true;
}

// Kinds that match no list, unknown ones included, count as Behind, so a new small prop or seat
// has to be entered in its list to be placed otherwise.
PropStand PropStandFor(const std::string& kind) {
    static const char* held[] = {"cup", "phone", "ring", "gift", "flower", "hat", "book", "ball", "cake", "umbrella", "umbrella_open"};
    for (const char* h : held)
        if (kind == h) return PropStand::Held;
    if (PropSeat(kind)) return PropStand::Seat;
    if (kind == "moon" || kind == "star") return PropStand::Sky;
    if (kind == "chapter_card") return PropStand::Card;
    return PropStand::Behind;
}

float PropSupportTop(const std::string& kind, float* halfWidth) {
    struct Top { const char* kind; float top, half; };
    // Tops follow the shapes in Make: bed 0.25 + 0.2, bench 0.42 + 0.04, stall 0.93 + 0.03,
    // chessboard 0.71 + 0.01.
    static const Top tops[] = {{"table", 0.75f, 0.8f}, {"bed", 0.45f, 0.9f}, {"sofa", 0.45f, 0.9f}, {"bench", 0.46f, 0.8f},
                               {"chessboard", 0.72f, 0.3f}, {"stall", 0.96f, 0.85f}};
    for (const Top& t : tops)
        if (kind == t.kind) {
            if (halfWidth) *halfWidth = t.half;
            return t.top;
        }
    // The width is also cleared for other kinds, so a caller never reads an old value.
    if (halfWidth) *halfWidth = 0;
    return 0;
}

// Fills shape only for a seat; on false it is left untouched, unlike the width in PropSupportTop.
// Without a shape it serves as a plain test, as in PropStandFor.
bool PropSeat(const std::string& kind, SeatShape* shape) {
    // Rows that give three numbers leave front at its default of 0; only the sofa and the bed set
    // it.
    struct Seat { const char* kind; SeatShape shape; };
    // The footprint reaches a little past the seat's front edge: a sitter's hips rest over the
    // front half, the thighs over the edge.
    static const Seat seats[] = {{"chair", {0.48f, 0.3f, 0.32f}},  {"bench", {0.46f, 0.85f, 0.32f}},
                                 {"sofa", {0.45f, 0.95f, 0.5f, 0.25f}},   {"bed", {0.45f, 0.95f, 0.5f, 0.3f}},
                                 {"motorbike", {0.8f, 0.65f, 0.3f}}, {"log", {0.46f, 0.7f, 0.3f}}};
    for (const Seat& s : seats)
        if (kind == s.kind) {
            if (shape) *shape = s.shape;
            return true;
        }
    return false;
}

// Turns "farther back is negative" into positive z at half the distance: (1, -2) becomes (1, 0,
// 1). A positive depth is cut to 0, so a seat never comes nearer than the z = 0 line.
glm::vec3 SeatStagePosition(glm::vec2 written) { return {written.x, 0.0f, 0.5f * std::max(0.0f, -written.y)}; }

bool IsHandProp(const std::string& kind) {
    // The same kinds as the held list in PropStandFor except the ball, which stays near the actors
    // but is not carried.
    static const char* carried[] = {"ring", "gift", "flower", "hat", "book", "umbrella", "umbrella_open", "cake", "phone", "cup"};
    for (const char* c : carried)
        if (kind == c) return true;
    return false;
}

// The offsets depend on where each mesh has its origin, mostly at its foot, so a negative y lowers
// the prop until the hand meets it higher up. The last line serves the cup and any kind not named.
glm::vec3 PropGrip(const std::string& kind) {
    if (kind == "umbrella" || kind == "umbrella_open") return {0.0f, -0.6f, 0.0f};  // the handle in the fist, the canopy just over the heads
    if (kind == "ring") return {0.0f, -0.02f, 0.04f};
    if (kind == "cake") return {0.0f, -0.12f, 0.12f};
    if (kind == "gift") return {0.0f, -0.1f, 0.08f};
    if (kind == "hat") return {0.0f, -0.12f, 0.05f};
    if (kind == "flower") return {0.0f, -0.12f, 0.03f};
    if (kind == "book") return {0.0f, -0.03f, 0.06f};
    if (kind == "phone") return {0.0f, -0.05f, 0.03f};
    return {0.0f, -0.05f, 0.04f};
}

}  // namespace kemora
