// 2D physics over Box2D in a headless world: falling and resting, impulses and mass, contacts
// and triggers delivered after the step, the overlap-circle query by layer, the fixed step
// following the time scale.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Builds small physics scenes in a headless world, advances the clock and checks where bodies end
// up, how fast they move and which callbacks arrived. ContactLog is the probe: it records the
// names of what its object hit or triggered with, and whether the physics world was locked when
// the last hit was reported. Ground and Ball make the common pieces of a scene. Each test has its
// own TestWorld, which it fills and moves on with Step or Frames before reading the results.
struct ContactLog : Component {
    std::vector<std::string> hits, triggers;
    bool duringStep = false;
    void OnCollisionEnter2D(const Collision2D& c) override {
        hits.push_back(c.gameObject->name);
        // Delivered after the step: the Box2D world is unlocked, so changes are allowed.
        duringStep = Physics2D::Find(world())->locked();
    }
    void OnTriggerEnter2D(Collider2D& other) override { triggers.push_back(other.gameObject().name); }
};

// The box is 1 high and centred on y, so its top is at y + 0.5. Its z of 5 differs from the
// ball's, yet the two collide: depth plays no part in contacts.
GameObject* Ground(World& w, float y = 0) {
    GameObject* g = w.CreateObject("ground");
    g->layer = 3;
    g->transform().localPosition = {0, y, 5};
    g->AddComponent<BoxCollider2D>()->size = {20, 1};
    return g;
}

// The shape is a 1 x 1 box. With rotation frozen it stays upright, so its centre rests 0.5 above
// whatever it lands on.
GameObject* Ball(World& w, glm::vec3 at) {
    GameObject* b = w.CreateObject("ball");
    b->transform().localPosition = at;
    auto* rb = b->AddComponent<Rigidbody2D>();
    rb->freezeRotation = true;
    b->AddComponent<BoxCollider2D>()->size = {1, 1};
    return b;
}

TEST(Physics2D, BodyFallsRestsOnGroundKeepsZAndReportsTheContactOnceToBothSides) {
    TestWorld tw;
    GameObject* ground = Ground(tw.world());
    auto* groundLog = ground->AddComponent<ContactLog>();
    GameObject* ball = Ball(tw.world(), {1, 3, -1.3f});
    auto* log = ball->AddComponent<ContactLog>();
    // Long enough to fall and then lie still for a while, so a contact reported again on later
    // steps would make hits longer than one.
    tw.Step(2.0);
    glm::vec3 p = ball->transform().position();
    EXPECT_NEAR(p.y, 1.0f, 0.05f);  // ground top 0.5 + half height 0.5
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    // Box2D has no z, so the value given at creation must survive the position being written back.
    EXPECT_FLOAT_EQ(p.z, -1.3f);
    ASSERT_EQ(log->hits.size(), 1u);
    EXPECT_EQ(log->hits[0], "ground");
    EXPECT_FALSE(log->duringStep);
    ASSERT_EQ(groundLog->hits.size(), 1u);
    EXPECT_EQ(groundLog->hits[0], "ball");
}

TEST(Physics2D, ImpulseChangesVelocityByImpulseOverMassAndGravityScaleShapesTheFall) {
    TestWorld tw;
    GameObject* a = Ball(tw.world(), {0, 10, 0});
    GameObject* b = Ball(tw.world(), {5, 10, 0});
    auto* ra = a->GetComponent<Rigidbody2D>();
    auto* rb = b->GetComponent<Rigidbody2D>();
    ra->mass = 2;
    rb->gravityScale = 0;
    tw.Frames(1);
    // Clears any speed gained by falling in the frame above, so the impulse alone counts: 8 / 2 =
    // 4 upwards.
    ra->SetVelocity({0, 0});
    ra->AddForce({0, 8}, ForceMode2D::Impulse);
    EXPECT_NEAR(ra->velocity().y, 4.0f, 1e-4f);
    tw.Step(1.0);
    EXPECT_NEAR(b->transform().position().y, 10.0f, 1e-4f);  // no gravity
    EXPECT_LT(ra->velocity().y, 0.0f);                          // 4 up, then gravity wins
}

TEST(Physics2D, TriggerEntersOnceWhenAColliderMovedByItsTransformReachesIt) {
    TestWorld tw;
    GameObject* zone = tw.world().CreateObject("zone");
    zone->AddComponent<BoxCollider2D>()->isTrigger = true;
    auto* zoneLog = zone->AddComponent<ContactLog>();
    GameObject* box = tw.world().CreateObject("box");  // no rigidbody: moved by its transform
    box->transform().localPosition = {5, 0, 0};
    box->AddComponent<BoxCollider2D>();
    auto* boxLog = box->AddComponent<ContactLog>();
    // 120 moves of 5/60 carry the box 10 units, from x = 5 through the zone at 0 to x = -5. An
    // enter repeated while they overlap would add a second name.
    for (int i = 0; i < 120; ++i) {
        box->transform().localPosition.x -= 5.0f / 60.0f;
        tw.Frames(1);
    }
    ASSERT_EQ(zoneLog->triggers.size(), 1u);
    EXPECT_EQ(zoneLog->triggers[0], "box");
    ASSERT_EQ(boxLog->triggers.size(), 1u);
    EXPECT_TRUE(zoneLog->hits.empty());  // a trigger never makes a solid contact
}

TEST(Physics2D, DisabledColliderNoLongerTriggersAndAnAddedBodyMakesItFall) {
    TestWorld tw;
    GameObject* zone = tw.world().CreateObject("zone");
    zone->AddComponent<BoxCollider2D>()->isTrigger = true;
    auto* zoneLog = zone->AddComponent<ContactLog>();
    GameObject* box = tw.world().CreateObject("box");
    box->transform().localPosition = {3, 0, 0};
    auto* col = box->AddComponent<BoxCollider2D>();
    tw.Frames(2);
    // Disabled before the rigidbody is added, so the body must fall although its only collider is
    // off.
    col->SetEnabled(false);
    auto* rb = box->AddComponent<Rigidbody2D>();
    rb->gravityScale = 1;
    // Takes x from 3 to -3, past the zone at 0. Only x is written, so the fall gathered in y must
    // survive the transform being changed every frame.
    for (int i = 0; i < 60; ++i) {
        box->transform().localPosition.x -= 0.1f;
        tw.Frames(1);
    }
    EXPECT_TRUE(zoneLog->triggers.empty());
    EXPECT_LT(box->transform().position().y, -3.0f);
}

TEST(Physics2D, OverlapCircleSeesOnlyTheMaskedLayersAndMovedColliders) {
    TestWorld tw;
    GameObject* ground = Ground(tw.world());  // layer 3, top at 0.5
    tw.Frames(1);
    // The mask has one bit per layer. The circle reaches down to 0.55 - 0.1 = 0.45, just under the
    // ground's top; centred at 0.7 it stops at 0.6 and misses.
    EXPECT_EQ(Physics2D::OverlapCircle({0, 0.55f}, 0.1f, 1 << 3), ground->GetComponent<Collider2D>());
    EXPECT_EQ(Physics2D::OverlapCircle({0, 0.55f}, 0.1f, 1 << 4), nullptr);
    EXPECT_EQ(Physics2D::OverlapCircle({0, 0.7f}, 0.1f, 1 << 3), nullptr);
    ground->transform().localPosition.y = 0.3f;  // moved by a script, not yet stepped
    tw.Frames(1);
    // The top is now 0.3 + 0.5 = 0.8, so the circle that missed before overlaps it.
    EXPECT_NE(Physics2D::OverlapCircle({0, 0.7f}, 0.1f, 1 << 3), nullptr);
}

TEST(Physics2D, FixedStepsFollowTheTimeScale) {
    TestWorld tw;
    Ball(tw.world(), {0, 0, 0});
    tw.Frames(1);
    Physics2D* p = Physics2D::Find(tw.world());
    ASSERT_NE(p, nullptr);
    struct Case { float scale; int steps; };
    for (Case c : {Case{1.0f, 50}, Case{1.5f, 75}, Case{0.0f, 0}}) {
        Time::SetTimeScale(c.scale);
        // The counter runs on across cases, so only the difference is compared. The expected
        // numbers are 50 steps for each scaled second, as in 1.5 * 50 = 75.
        int before = p->stepCount();
        tw.Step(1.0, 0.02);
        EXPECT_NEAR(p->stepCount() - before, c.steps, 2) << "time scale " << c.scale;
    }
    // The scale is set by a static call and not on the world, so it is put back for whatever runs
    // next.
    Time::SetTimeScale(1);
}

}  // namespace
}  // namespace kemora
