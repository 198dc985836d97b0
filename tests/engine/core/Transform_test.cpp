// World matrices are cached against the local fields game code writes directly: every change
// anywhere up the chain (a field written, a parent moved, a re-parent, a detach) shows at the
// next read, bit for bit what the product of the local matrices gives.
#include <gtest/gtest.h>

#include <cstring>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// The product as it was always computed: parent * (... * local), right to left.
glm::mat4 Uncached(const Transform& t) {
    glm::mat4 m = t.LocalMatrix();
    for (const Transform* p = t.parent(); p; p = p->parent()) m = p->LocalMatrix() * m;
    return m;
}

bool SameBits(const glm::mat4& a, const glm::mat4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(TransformTest, CachedWorldMatricesFollowEveryChangeUpTheChainBitForBit) {
    TestWorld tw;
    World& w = tw.world();
    GameObject* root = w.CreateObject("root");
    GameObject* mid = w.CreateObject("mid", &root->transform());
    GameObject* leaf = w.CreateObject("leaf", &mid->transform());
    GameObject* other = w.CreateObject("other");
    Transform& r = root->transform();
    Transform& m = mid->transform();
    Transform& l = leaf->transform();
    Transform& o = other->transform();
    r.localPosition = {1.1f, -2.3f, 0.7f};
    r.localRotation = glm::angleAxis(0.37f, glm::normalize(glm::vec3(0.2f, 1, 0.1f)));
    m.localScale = {1.3f, 0.9f, 1.1f};
    m.localPosition = {0.3f, 0.4f, -0.5f};
    l.localPosition = {0.01f, 2.0f, 0.333f};
    o.localPosition = {5, 0, 0};
    o.localRotation = glm::angleAxis(1.1f, glm::vec3(0, 0, 1));

    const std::function<void()> changes[] = {
        [&] { r.localPosition.x += 0.125f; },                       // the root's field
        [&] { m.localRotation = glm::angleAxis(0.2f, glm::vec3(1, 0, 0)); },  // the middle's
        [&] { l.localScale = {2, 2, 2}; },                          // the leaf's own
        [&] { m.SetParent(&o); },                                   // the middle moves to another root
        [&] { o.Translate({0, 1, 0}); },                            // the new root moves
        [&] { l.SetParent(&r, true); },                             // keeps its world place
        [&] { l.SetParent(nullptr); },                              // a root of its own
        [&] { l.SetPosition({3, 4, 5}); },
        [&] { r.localRotation = -r.localRotation; },                // same rotation, other bits
        [&] {},                                                     // nothing: the cache answers
    };
    int step = 0;
    for (const auto& change : changes) {
        change();
        for (const Transform* t : {&r, &m, &l, &o}) {
            // Twice: once after the change, once from the cache.
            EXPECT_TRUE(SameBits(t->LocalToWorld(), Uncached(*t))) << "step " << step << " " << t->gameObject().name;
            EXPECT_TRUE(SameBits(t->LocalToWorld(), Uncached(*t))) << "step " << step << " " << t->gameObject().name;
            glm::vec3 p = t->position();
            glm::vec3 expected(Uncached(*t)[3]);
            EXPECT_EQ(std::memcmp(&p, &expected, sizeof p), 0) << "step " << step;
        }
        ++step;
    }
}

}  // namespace
}  // namespace kemora
