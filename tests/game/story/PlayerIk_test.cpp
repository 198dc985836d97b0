// The character's IK goals on a real character: a goal switched on without a target gives
// weight 0, a given target is reached, none keeps the previous target; the holding switch.
#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "game/characters/CharacterFactory.h"
#include "game/characters/StoryClips.h"
#include "game/story/PlayerIk.h"
#include "game/story/SetIKtoObject.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Real characters are built, their IK switches are set, and after a frame or two the animator's
// weights and bone positions are read back. MakeMan gathers the character, its Animator and its
// PlayerIk, so tests can set goals on one and see the effect on the other. The last test drives
// the same switches through SetIKtoObject, which works by being switched on and off.
struct Rig {
    GameObject* man;
    Animator* anim;
    PlayerIk* ik;
};

Rig MakeMan(TestWorld& tw) {
    GameObject* man = BuildCharacter(tw.world(), "man", GirlType::dreamy, nullptr);
    return {man, man->GetComponent<Animator>(), man->GetComponent<PlayerIk>()};
}

TEST(PlayerIkTest, AGoalSwitchedOnWithoutATargetContributesWeightZero) {
    TestWorld tw;
    Rig r = MakeMan(tw);
    r.ik->SetLeftHandIK(true, nullptr);
    r.ik->SetHeadIK(true, nullptr);
    tw.Frames(1);
    // The switch stays on although its weight is 0: the missing target holds the goal back, and
    // the switch itself is not changed.
    EXPECT_TRUE(r.ik->useLeftHandIK);
    EXPECT_EQ(r.anim->GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.0f);
    EXPECT_EQ(r.anim->GetIKRotationWeight(AvatarIKGoal::LeftHand), 0.0f);
    EXPECT_EQ(r.anim->lookAtWeight(), 0.0f);

    // A target that is destroyed later also drops the goal to 0.
    GameObject* t = tw.world().CreateObject("target");
    r.ik->SetLeftHandIK(true, t);
    tw.Frames(1);
    // Full weight is checked first, so the 0 after the destruction is a real drop and not the
    // value left from before.
    EXPECT_EQ(r.anim->GetIKPositionWeight(AvatarIKGoal::LeftHand), 1.0f);
    tw.world().Destroy(t);
    tw.Frames(2);
    EXPECT_EQ(r.anim->GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.0f);
}

TEST(PlayerIkTest, HandsReachTheirTargetsWithTheirWeights) {
    TestWorld tw;
    Rig r = MakeMan(tw);
    Transform* hand = r.anim->skeleton.Get(HumanBone::RightHand);
    glm::vec3 rest = hand->position();
    GameObject* t = tw.world().CreateObject("shoulder of the girl");
    // The offset is about 0.34 long. Full weight brings the hand within 0.01 of the target; half
    // weight leaves roughly half the way, about 0.17, which the bounds 0.05 and 0.25 below allow
    // for.
    t->transform().localPosition = rest + glm::vec3(-0.1f, 0.25f, 0.2f);
    r.ik->SetRightHandIK(true, t);
    tw.Frames(2);
    EXPECT_LT(glm::distance(hand->position(), t->transform().position()), 0.01f);
    r.ik->rightHandWeight = 0.5f;
    tw.Frames(2);
    EXPECT_EQ(r.anim->GetIKPositionWeight(AvatarIKGoal::RightHand), 0.5f);
    float d = glm::distance(hand->position(), t->transform().position());
    EXPECT_GT(d, 0.05f);
    EXPECT_LT(d, 0.25f);
}

TEST(PlayerIkTest, SetHeadIkWithNoTargetKeepsThePreviousGazeTarget) {
    TestWorld tw;
    Rig r = MakeMan(tw);
    GameObject* girl = tw.world().CreateObject("girl");
    girl->transform().localPosition = {2, 1.5f, 1};
    // The target is given while the goal is off, so it has to be stored even then for the next
    // call to find it.
    r.ik->SetHeadIK(false, girl);
    r.ik->SetHeadIK(true, nullptr);
    EXPECT_TRUE(r.ik->useHeadIK);
    EXPECT_EQ(r.ik->headLookTarget.get(), girl);
    tw.Frames(1);
    EXPECT_EQ(r.anim->lookAtWeight(), 1.0f);
    EXPECT_EQ(r.anim->lookAtPosition(), girl->transform().position());
    // The head now turns toward her (to +x).
    EXPECT_GT(r.anim->skeleton.Get(HumanBone::Head)->forward().x, 0.3f);
}

TEST(SetIKtoObjectTest, HoldsTheStanceWithGoalsWhileActiveAndLetsGoWhenSwitchedOff) {
    TestWorld tw;
    Rig r = MakeMan(tw);
    // Starting with no controller makes both changes visible: StoryController comes in on
    // activation, and null has to return on deactivation.
    r.anim->runtimeAnimatorController = nullptr;
    GameObject* hand = tw.world().CreateObject("her hand");
    GameObject* face = tw.world().CreateObject("her face");
    // The object is created inactive because the hold begins when it is switched on, and by then
    // its fields must be filled.
    GameObject* sw = tw.world().CreateObject("hold hands", nullptr, false);
    auto* s = sw->AddComponent<SetIKtoObject>();
    s->animator = StoryController();
    s->playerIk = r.ik;
    s->targetIk = hand;
    s->targetHead = face;  // no left target: the left goal stays as it was
    sw->SetActive(true);
    EXPECT_EQ(r.anim->runtimeAnimatorController, StoryController());
    EXPECT_EQ(r.anim->currentState(), "TucGian");
    EXPECT_TRUE(r.ik->useRightHandIK);
    EXPECT_FALSE(r.ik->useLeftHandIK);
    EXPECT_TRUE(r.ik->useHeadIK);
    EXPECT_EQ(r.ik->rightHandTarget.get(), hand);

    sw->SetActive(false);
    EXPECT_EQ(r.anim->runtimeAnimatorController, nullptr);
    EXPECT_FALSE(r.ik->useRightHandIK || r.ik->useLeftHandIK || r.ik->useHeadIK);
    EXPECT_EQ(r.ik->rightHandTarget.get(), hand) << "targets stay; only the switches go off";
}

}  // namespace
}  // namespace kemora
