// The talking bob: bobbing, the gaze that follows it while the character talks, the main
// controller brought back, and nothing at all while movement is off.
#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "game/characters/CharacterFactory.h"
#include "game/characters/StoryClips.h"
#include "game/effects/MoveUpDown.h"
#include "game/story/GameManager.h"
#include "game/story/PlayerIk.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

struct Scene {
    GameManager* gm;
    PlayerIk* ik;
    Animator* anim;
    GameObject* bob;
    MoveUpDown* move;
};

// Builds the girl with her gaze and animator, and the bobbing object wired to her. The returned
// pointers belong to the world inside tw, so a Scene must not outlive it.
Scene Make(TestWorld& tw) {
    GameObject* gmObj = tw.world().CreateObject("GameManager", nullptr, false);
    auto* gm = gmObj->AddComponent<GameManager>();
    // The manager's object is inactive, so the instance is set by hand instead of relying on its
    // start-up.
    GameManager::instance = gm;
    gm->mainAmin = StoryController();
    GameObject* girl = BuildCharacter(tw.world(), "girl", GirlType::dreamy, nullptr);
    GameObject* bob = tw.world().CreateObject("bob", nullptr, false);
    bob->transform().localPosition = {1, 2, 0};
    auto* m = bob->AddComponent<MoveUpDown>();
    m->playerIk = girl->GetComponent<PlayerIk>();
    m->isTalk = true;
    // Switched on last, once playerIk and isTalk are set, so that enabling sees the finished
    // wiring.
    bob->SetActive(true);
    return {gm, girl->GetComponent<PlayerIk>(), girl->GetComponent<Animator>(), bob, m};
}

TEST(MoveUpDownTest, BobsAndSteersTheTalkingGirlsGazeBringingBackTheController) {
    TestWorld tw;
    Scene s = Make(tw);
    // Taken away before the check that follows enabling, so backNull becomes true and the test can
    // follow the controller being lent and removed again.
    s.anim->runtimeAnimatorController = nullptr;
    tw.Step(1.1);  // the controller check after enabling: none, so it will let it go again
    EXPECT_TRUE(s.move->backNull);
    float y0 = s.bob->transform().localPosition.y;
    tw.Step(0.3);
    EXPECT_NE(s.bob->transform().localPosition.y, y0);
    // The bob swings around its starting height of 2 by at most 0.5; the tiny extra allows for
    // float rounding.
    EXPECT_NEAR(s.bob->transform().localPosition.y, 2.0f, 0.5f + 1e-5f);
    EXPECT_FALSE(s.ik->useHeadIK);

    s.gm->girlIsTalking = true;
    tw.Frames(1);
    EXPECT_TRUE(s.ik->useHeadIK);
    EXPECT_EQ(s.ik->headLookTarget.get(), s.bob);
    // While she talks the story controller returns, although the animator had none a frame
    // earlier.
    EXPECT_EQ(s.anim->runtimeAnimatorController, StoryController());

    s.gm->girlIsTalking = false;
    tw.Frames(1);
    EXPECT_FALSE(s.ik->useHeadIK);
    EXPECT_EQ(s.anim->runtimeAnimatorController, nullptr) << "ran without a controller before";
}

TEST(MoveUpDownTest, WithMovementOffItNeitherBobsNorSteersTheGaze) {
    TestWorld tw;
    Scene s = Make(tw);
    s.move->SetMove(false);
    // The flag is up, so the gaze would be steered if movement were on; the unchanged head IK
    // therefore comes from SetMove(false).
    s.gm->girlIsTalking = true;
    glm::vec3 p = s.bob->transform().localPosition;
    tw.Step(0.5);
    EXPECT_EQ(s.bob->transform().localPosition, p);
    EXPECT_FALSE(s.ik->useHeadIK);
}

}  // namespace
}  // namespace kemora
