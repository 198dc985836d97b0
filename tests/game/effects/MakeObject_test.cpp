// The launcher: three from the left on the first enabling, then one from the left, then one
// from the right; thrown on real 2D bodies within the velocity ranges; gone after 5 seconds.
#include <gtest/gtest.h>

#include "engine/physics/Rigidbody2D.h"
#include "game/effects/MakeObject.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

struct Thrown {
    // The reference turns empty once the object is destroyed, which is how the end of the test
    // sees the removal without touching a dead object.
    Ref<GameObject> object;
    glm::vec2 velocity;
    glm::vec3 from;
};

TEST(MakeObjectTest, LaunchesThreeThenOneLeftThenOneRight) {
    TestWorld tw;
    World& w = tw.world();
    GameObject* left = w.CreateObject("L");
    left->transform().localPosition = {-4, 0, 0};
    GameObject* right = w.CreateObject("R");
    right->transform().localPosition = {4, 0, 0};
    std::vector<Thrown> thrown;
    GameObject* launcher = w.CreateObject("confetti", nullptr, false);
    auto* m = launcher->AddComponent<MakeObject>();
    m->L = left;
    m->R = right;
    m->objects = {[&](World& world) {
        GameObject* o = world.CreateObject("piece");
        auto* body = o->AddComponent<Rigidbody2D>();
        body->gravityScale = 0;  // keeps the launch velocity readable after the step
        // Only the object is recorded here. Position and velocity are still blank because the
        // launcher sets them after this factory returns; launch() fills them in.
        thrown.push_back({o, {}, {}});
        return o;
    }};
    // One enabling is one launch. The pieces appear during SetActive(true), so they are read
    // before any frame moves them, and switching off again readies the next call. The return value
    // is the number of new pieces.
    auto launch = [&]() {
        size_t before = thrown.size();
        launcher->SetActive(true);
        // Starts at the first new piece, so the readings of earlier launches are kept.
        for (size_t i = before; i < thrown.size(); ++i) {
            GameObject* o = thrown[i].object.get();
            thrown[i].from = o->transform().position();
            thrown[i].velocity = o->GetComponent<Rigidbody2D>()->velocity();
        }
        launcher->SetActive(false);
        return thrown.size() - before;
    };

    EXPECT_EQ(launch(), 3u);
    EXPECT_EQ(launch(), 1u);
    EXPECT_EQ(launch(), 1u);
    ASSERT_EQ(thrown.size(), 5u);
    // Indexes 0 to 2 come from the first launch and index 3 from the second, all from the left and
    // thrown rightwards. Index 4 is the third launch, from the right with the sign of x turned
    // round.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(thrown[i].from, left->transform().position());
        EXPECT_GE(thrown[i].velocity.x, 2.0f);
        EXPECT_LE(thrown[i].velocity.x, 6.5f);
        EXPECT_GE(thrown[i].velocity.y, 1.0f);
        EXPECT_LE(thrown[i].velocity.y, 6.5f);
    }
    EXPECT_EQ(thrown[4].from, right->transform().position());
    EXPECT_LE(thrown[4].velocity.x, -2.0f);
    EXPECT_GE(thrown[4].velocity.x, -6.5f);
    EXPECT_LE(thrown[4].velocity.y, 5.5f);

    tw.Frames(5);
    EXPECT_GT(thrown[0].object->transform().position().x, -4.0f) << "the body flies";
    // Together with the five frames above this goes past the 5 seconds for every piece, as all
    // were launched before the first frame.
    tw.Step(5.1);
    for (auto& t : thrown) EXPECT_FALSE(t.object) << "removed after 5 seconds";
}

TEST(MakeObjectTest, AnEmptyListLaunchesNothingAndKeepsItsState) {
    TestWorld tw;
    GameObject* launcher = tw.world().CreateObject("l");
    auto* m = launcher->AddComponent<MakeObject>();
    m->OnMakeOb();
    // Both flags stay true after a call that had nothing to launch, so an empty list does not use
    // up a turn.
    EXPECT_TRUE(m->isL);
    EXPECT_TRUE(m->isFít);
}

}  // namespace
}  // namespace kemora
