// The two-bone solve and the look-at on a plain shoulder-elbow-hand chain.
#include <gtest/gtest.h>

#include "engine/animation/IK.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

struct Chain {
    GameObject *upper, *lower, *hand;
};

// An arm of two 0.5 segments hanging down from (0, 2, 0).
Chain MakeArm(World& w) {
    Chain c;
    c.upper = w.CreateObject("upper");
    c.upper->transform().localPosition = {0, 2, 0};
    c.lower = w.CreateObject("lower", &c.upper->transform());
    c.lower->transform().localPosition = {0, -0.5f, 0};
    c.hand = w.CreateObject("hand", &c.lower->transform());
    c.hand->transform().localPosition = {0, -0.5f, 0};
    return c;
}

TEST(IkTest, TwoBoneReachesTargetsInReachAndPointsAtTargetsBeyond) {
    struct Case {
        glm::vec3 target;
        float weight;
        glm::vec3 expectHand;
    };
    const Case cases[] = {
        {{0.5f, 1.8f, 0.3f}, 1.0f, {0.5f, 1.8f, 0.3f}},        // in reach: exact
        {{0.0f, 2.0f, 0.6f}, 1.0f, {0.0f, 2.0f, 0.6f}},        // in front at shoulder height
        {{3.0f, 2.0f, 0.0f}, 1.0f, {1.0f, 2.0f, 0.0f}},        // beyond: straight toward it
        {{0.0f, 1.0f, 0.0f}, 0.0f, {0.0f, 1.0f, 0.0f}},        // weight 0: untouched
        {{0.0f, 1.4f, 0.0f}, 0.5f, {0.0f, 1.2f, 0.0f}},        // half weight: halfway there
    };
    for (const Case& k : cases) {
        TestWorld tw;
        Chain c = MakeArm(tw.world());
        ik::SolveTwoBone(c.upper->transform(), c.lower->transform(), c.hand->transform(), k.target, {0, 0, -1},
                         k.weight);
        glm::vec3 h = c.hand->transform().position();
        EXPECT_NEAR(glm::distance(h, k.expectHand), 0.0f, 2e-3f) << k.target.x << "," << k.target.y << "," << k.target.z;
        // Bone lengths never change.
        EXPECT_NEAR(glm::distance(c.upper->transform().position(), c.lower->transform().position()), 0.5f, 1e-4f);
        EXPECT_NEAR(glm::distance(c.lower->transform().position(), h), 0.5f, 1e-4f);
    }
}

TEST(IkTest, LookAtTurnsTheHeadByWeightAndClamps) {
    TestWorld tw;
    GameObject* head = tw.world().CreateObject("head");
    ik::LookAt(head->transform(), {10, 0, 10}, 1.0f, 70.0f);  // 45 degrees to the side
    EXPECT_NEAR(glm::degrees(std::acos(glm::dot(head->transform().forward(), glm::normalize(glm::vec3(1, 0, 1))))), 0.0f, 0.1f);
    head->transform().localRotation = glm::quat(1, 0, 0, 0);
    ik::LookAt(head->transform(), {10, 0, 10}, 0.5f, 70.0f);
    EXPECT_NEAR(glm::degrees(std::acos(head->transform().forward().z)), 22.5f, 0.1f);
    head->transform().localRotation = glm::quat(1, 0, 0, 0);
    ik::LookAt(head->transform(), {10, 0, 0}, 1.0f, 30.0f);  // 90 degrees away, clamped
    EXPECT_NEAR(glm::degrees(std::acos(head->transform().forward().z)), 30.0f, 0.1f);
}

}  // namespace
}  // namespace kemora
