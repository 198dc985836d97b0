// The runner stage's characters in a headless world: the story's man (and at the proposal the
// chosen girl) on the physics bodies, animated by the run, his head kept under its
// default-avatar tag when avatar display is on without a photo, and the goal at the bar's end.
#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider2D.h"
#include "game/characters/StoryClips.h"
#include "game/minigame/DinoController.h"
#include "game/minigame/MiniGameManager.h"
#include "game/minigame/ObstacleSpawner.h"
#include "game/personal/AvatarBillboard.h"
#include "game/progress/KemoraData.h"
#include "game/story/GameManager.h"
#include "game/story/HeadEffctUi.h"
#include "game/story/Player.h"
#include "engine/ui/Graphic.h"
#include "scenes/level/MiniGameStage.h"
#include "scenes/level/SliderGoalLabel.h"
#include "scenes/personal/FaceBillboardSpawner.h"
#include "scenes/personal/FaceTag.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

struct Stage {
    TestWorld tw;
    MiniGameManager* m = nullptr;

    explicit Stage(int level, bool avatars = false) {
        Prefs::SetInt("GIRL_TYPE", 2);
        KemoraData::SetLevel(level);
        KemoraData::SetAvatarShow(avatars);
        World& w = tw.world();
        auto* gm = w.CreateObject("GameManager")->AddComponent<GameManager>();
        gm->headEffctUi = w.CreateObject("Hearts")->AddComponent<HeadEffctUi>();
        w.CreateObject("FaceBillboards")->AddComponent<FaceBillboardSpawner>();
        GameObject* root = BuildMiniGameStage(w);
        BuildOfflineRunner(w);  // as the level scene builds them
        m = root->GetComponent<MiniGameManager>();
        tw.Frames(1);
        root->SetActive(true);
        m->ShowMiniGame();
        m->spawner->obstacleSpeed = 0;  // obstacles stay at the spawn point
    }
    ~Stage() { Time::SetTimeScale(1); }
    Animator& model(DinoController& d) { return *d.amin; }
};

TEST(MiniGameStage, TheRunnerIsTheMansCharacterAndItsStatesFollowTheRun) {
    Stage s(5);
    DinoController& dino = *s.m->dino;
    Animator& a = s.model(dino);
    EXPECT_EQ(a.gameObject().name, "man");
    EXPECT_EQ(a.transform().parent(), &dino.transform());  // the body moves, the model follows
    EXPECT_EQ(a.runtimeAnimatorController, RunnerController());
    ASSERT_NE(a.GetComponent<Player>(), nullptr);

    s.tw.Step(0.5);
    ASSERT_TRUE(dino.isGrounded);
    EXPECT_EQ(a.currentState(), "run");
    // Before the first point the score reads a bare "0"; the bar's end shows the goal.
    auto* goal = s.m->gameObject().GetComponentInChildren<SliderGoalLabel>(true);  // the story's runner's own
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(s.m->scoreText->text, "0");
    EXPECT_EQ(goal->label->text, "20");
    s.tw.world().input().PressKey(Key::Space);
    s.tw.Frames(5, 0.02);
    EXPECT_EQ(a.currentState(), "jump");
    s.tw.Step(1.5);
    ASSERT_TRUE(dino.isGrounded);
    EXPECT_EQ(a.currentState(), "run");

    // An obstacle dropped onto him: the run ends and he falls.
    GameObject* ob = s.tw.world().CreateObject("Bin");
    ob->tag = "Obstacle";
    ob->layer = minigame_stage::kObstacleLayer;
    ob->transform().localPosition = dino.transform().position();
    ob->AddComponent<BoxCollider2D>();
    s.tw.Step(0.5);
    EXPECT_FALSE(dino.enabled());
    EXPECT_EQ(a.currentState(), "die");
}

TEST(MiniGameStage, AtTheProposalTheChosenGirlRunsBesideHim) {
    Stage s(33);
    DinoController& girl = *s.m->girl;
    ASSERT_TRUE(girl.gameObject().activeInHierarchy());
    Animator& a = s.model(girl);
    EXPECT_EQ(a.gameObject().name, "girl");
    EXPECT_EQ(a.transform().parent(), &girl.transform());
    s.tw.Step(0.5);
    EXPECT_EQ(a.currentState(), "run");
    EXPECT_EQ(s.model(*s.m->dino).currentState(), "run");
}

TEST(MiniGameStage, WithAvatarDisplayOnAndNoPhotoTheHeadStaysWithNothingOverIt) {
    Stage s(5, true);
    s.tw.Step(0.5);
    GameObject& man = s.m->dino->amin->gameObject();
    Player* p = man.GetComponent<Player>();
    ASSERT_TRUE(p && p->head);
    EXPECT_FLOAT_EQ(p->head->transform().localScale.x, 1.0f);
    const FaceTag* tag = nullptr;
    for (AvatarBillboard* b : s.tw.world().FindObjectsOfType<AvatarBillboard>(true))
        if (b->Player.get() == &man) tag = b->GetComponent<FaceTag>();
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->look(), FaceTag::Look::Hidden);
}

}  // namespace
}  // namespace kemora
