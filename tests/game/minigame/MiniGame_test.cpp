// The runner mini-game on its real stage in a headless world: targets and speed-up, the win,
// the skips, jumps, the girl's runner, the spawn loop, the proposal level's scripted run, the
// drop after a hit, the background wrap and the offline watcher.
#include <gtest/gtest.h>

#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/services/Reachability.h"
#include "engine/ui/Graphic.h"
#include "game/minigame/DinoController.h"
#include "game/minigame/MiniGameManager.h"
#include "game/minigame/MinigameBg.h"
#include "game/minigame/MinigameBgObject.h"
#include "game/minigame/NetworkWatcher.h"
#include "game/minigame/ObstacleSpawner.h"
#include "game/progress/KemoraData.h"
#include "game/story/GameManager.h"
#include "game/story/HeadEffctUi.h"
#include "scenes/level/MiniGameStage.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// A level state, the heart UI and the mini-game stage, shown as the story shows it.
struct Stage {
    // The raw pointers below refer to objects in this world, so they are good only as long as the
    // Stage itself.
    TestWorld tw;
    GameManager* gm = nullptr;
    MiniGameManager* m = nullptr;
    GameObject* root = nullptr;

    // Stores the progress before the GameManager is created and runs one frame, so the level state
    // starts from these values. With show set to false the stage is built but stays hidden and no
    // run begins.
    explicit Stage(int level, int hearts = 100, bool show = true) {
        Prefs::SetInt("GIRL_TYPE", 3);
        KemoraData::SetLevel(level);
        KemoraData::SetHeadSum(hearts);
        World& w = tw.world();
        gm = w.CreateObject("GameManager")->AddComponent<GameManager>();
        gm->headEffctUi = w.CreateObject("Hearts")->AddComponent<HeadEffctUi>();
        root = BuildMiniGameStage(w);
        BuildOfflineRunner(w);  // as the level scene builds them
        m = root->GetComponent<MiniGameManager>();
        tw.Frames(1);
        if (show) {
            root->SetActive(true);
            m->ShowMiniGame();
        }
    }
    // The time scale is global and a run speeds it up, so it is set back here; the next test would
    // otherwise run its timings too fast.
    ~Stage() { Time::SetTimeScale(1); }
    DinoController& dino() { return *m->dino; }
    ObstacleSpawner& spawner() { return *m->spawner; }
    // Keeps obstacles where they appear (no score, no hit).
    void FreezeObstacles() { spawner().obstacleSpeed = 0; }
};

TEST(MiniGame, TargetIsFourTimesTheLevelAnd250AtTheProposal) {
    struct Case { int level, target; };
    // Level 5 gives 5 * 4 = 20, but 33 gives 250 and not 132. Level 1 is an exception to the
    // product as well, with a target of 1, and level 0 has a target of 0.
    for (Case c : {Case{5, 20}, Case{10, 40}, Case{32, 128}, Case{33, 250}, Case{0, 0}, Case{1, 1}}) {
        Stage s(c.level, 100, false);
        s.root->SetActive(true);
        s.tw.Frames(1);
        s.m->SetPoint(3);
        EXPECT_EQ(s.m->pointMax, c.target) << "level " << c.level;
    }
}

TEST(MiniGame, SpeedUpFollowsTheScoreAndOnlyTheWinResetsIt) {
    Stage s(20);
    // Without this an obstacle could score or hit during the test and change the points that are
    // set by hand.
    s.FreezeObstacles();
    s.m->SetPoint(30);
    // The scale is 1 + score/200, so 30 points give 1.15 and the 79 below give 1.395.
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.15f);
    EXPECT_EQ(s.m->scoreText->text, "30/80");
    s.m->SetPoint(79);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.395f);
    s.m->SetPoint(80);  // 1 + 80/200 = 1.4, then the win sets 1
    EXPECT_FALSE(s.m->playing);
    EXPECT_EQ(s.m->wins(), 1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(KemoraData::GetMiniGamePlaying(), 0);
    s.tw.Step(3.5);
    EXPECT_FALSE(s.root->activeSelf());  // closed about 3 s after the win
}

TEST(MiniGame, SpeedUpIsCappedAndAtTheProposalIsHalvedAndGirlShows) {
    {
        // The inner scope destroys this stage and resets the time scale before the second one is
        // built, so the two never exist side by side.
        Stage s(33);
        s.FreezeObstacles();
        EXPECT_TRUE(s.m->girl->gameObject().activeSelf());
        s.m->SetPoint(100);
        // The proposal level gains half as much per point: 1 + 100/400 = 1.25, where another level
        // would be at 1.5.
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.25f);
    }
    Stage t(30);
    t.FreezeObstacles();
    t.m->SetPoint(110);
    // 1 + 110/200 would be 1.55, so the cap of 1.5 is what shows. The target at level 30 is 120,
    // so 110 points do not yet win and reset the scale.
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.5f);
    EXPECT_FALSE(t.m->girl->gameObject().activeSelf());
}

TEST(MiniGame, PointThousandClampsToTheTargetAndWins) {
    Stage s(12);
    // The target is 12 * 4 = 48, and the surplus is cut off before the score is stored, shown and
    // compared.
    s.m->SetPoint(1000);
    EXPECT_EQ(s.m->score, 48);
    EXPECT_EQ(s.m->scoreText->text, "48/48");
    EXPECT_EQ(s.m->wins(), 1);
}

TEST(MiniGame, DesktopSkipNeedsFiveHeartsAndKeepsThePoints) {
    {
        // One heart short of the price: the run stays over and the four hearts are kept.
        Stage s(10, 4);
        s.FreezeObstacles();
        s.m->SetPoint(7);
        s.m->StopMiniGame();
        s.m->SkipGame();
        EXPECT_FALSE(s.m->playing);
        EXPECT_EQ(s.gm->headSum, 4);
    }
    {
        Stage s(10, 5);
        s.FreezeObstacles();
        s.m->SetPoint(7);
        // The run is ended first, so playing can be true below only because the skip set it going
        // again.
        s.m->StopMiniGame();
        s.m->SkipGame();
        EXPECT_TRUE(s.m->playing);
        EXPECT_EQ(s.m->score, 7);
        // Five hearts minus the price of five leaves 0, both in the live state and in the stored
        // value.
        EXPECT_EQ(s.gm->headSum, 0);
        EXPECT_EQ(KemoraData::GetHeadSum(), 0);
    }
}

TEST(MiniGame, AJumpWhileAirborneDoesNothingAndTwoInputsInOneFrameJumpOnce) {
    Stage s(5);
    s.FreezeObstacles();
    s.tw.Step(0.5);  // settle on the ground
    ASSERT_TRUE(s.dino().isGrounded);
    auto* rb = s.dino().rb.get();
    // Key and pointer are both pressed before the same frame, so the runner sees two reasons to
    // jump at once.
    s.tw.world().input().PressKey(Key::Space);
    s.tw.world().input().PointerDown({10, 10});
    s.tw.Frames(1);
    float up = rb->velocity().y;
    EXPECT_NEAR(up, 8.0f, 0.5f);  // one impulse of 8 on mass 1, not two
    s.tw.Frames(10);
    ASSERT_FALSE(s.dino().isGrounded);
    float before = rb->velocity().y;
    // In the air gravity can only lower the upward speed, while another impulse of 8 would raise
    // it; comparing before and after tells the two apart.
    s.tw.world().input().PressKey(Key::Space);
    s.tw.Frames(2, 0.02);
    EXPECT_LT(rb->velocity().y, before);  // still slowing down: no second jump
}

TEST(MiniGame, TheGirlJumpsAFiftiethOfASecondLaterAndNeverDies) {
    Stage s(33);
    s.FreezeObstacles();
    s.tw.Step(0.5);
    DinoController& girl = *s.m->girl;
    auto* grb = girl.rb.get();
    s.tw.world().input().PressKey(Key::Space);
    // One step of 0.02 s is enough for the player to leave the ground, but the girl must still be
    // at rest, which shows that her jump comes later than his.
    s.tw.Frames(1, 0.02);
    EXPECT_GT(s.dino().rb->velocity().y, 7.0f);
    EXPECT_NEAR(grb->velocity().y, 0.0f, 0.3f);
    s.tw.Frames(3, 0.02);  // 0.06 s later
    EXPECT_GT(grb->velocity().y, 5.0f);
    // An obstacle dropped right onto her: no death, no game over.
    GameObject* ob = s.tw.world().CreateObject("Bin");
    ob->tag = "Obstacle";
    ob->transform().localPosition = girl.transform().position();
    ob->AddComponent<BoxCollider2D>();
    ob->layer = 0;  // a layer that touches her
    s.tw.Step(1.0);
    // A hit that counted would have ended the run, so both she and the run are checked after a
    // full second in contact range.
    EXPECT_TRUE(girl.enabled());
    EXPECT_TRUE(s.m->playing);
}

TEST(MiniGame, SpawnsAreAtLeastAThirdOfASecondApart) {
    Stage s(8);
    s.FreezeObstacles();
    s.spawner().StopSpawning();
    // The base interval is already below the 0.3 s floor, so short waits are likely and the limit
    // is really put to use. The loop is stopped and started around the change so that it runs on
    // the new values from its beginning.
    s.spawner().spawnInterval = 0.2f;
    s.spawner().spawnIntervalRandomRange = 0.7f;
    s.spawner().StartSpawning();
    std::vector<double> at;
    int seen = s.spawner().spawnCount();
    for (int i = 0; i < 600; ++i) {
        s.tw.Frames(1);
        // Spawns are noticed by a change of the count after a frame, and the world's own clock
        // gives their times.
        if (s.spawner().spawnCount() != seen) {
            seen = s.spawner().spawnCount();
            at.push_back(s.tw.world().time().time);
        }
    }
    // With no spawns the loop below would have nothing to compare and would pass without testing
    // anything.
    ASSERT_GT(at.size(), 10u);
    for (size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 0.3 - 1e-6) << "spawn " << i;
}

TEST(MiniGame, ProposalRunOf25ScriptedObstaclesWinsAtSpawn27) {
    Stage s(33);
    s.FreezeObstacles();
    ASSERT_EQ(s.spawner().obstaclePrefabs.size(), 25u);
    int winsAt = -1;
    // Ends at the first win and notes the spawn count of that moment. The limit of 3600 frames
    // turns a run that never wins into a failed check, with winsAt still -1, and not into an
    // endless loop.
    for (int i = 0; i < 60 * 60 && winsAt < 0; ++i) {
        s.tw.Frames(1);
        if (s.m->wins() > 0) winsAt = s.spawner().spawnCount();
    }
    // The win falls two spawns after the 25 entries of the list, and countEnd rests at 24, the
    // last index of that list.
    EXPECT_EQ(winsAt, 27);
    EXPECT_EQ(s.spawner().countEnd, 24);
}

TEST(MiniGame, ProposalRunWithAnEmptyRandomPoolSkipsTheTenthSpawnWithAWarning) {
    Stage s(33);
    s.FreezeObstacles();
    s.spawner().StopSpawning();
    // Emptied while the loop is stopped, so the whole scripted run sees the empty pool. The spawn
    // that needs it is passed over with a warning, and the win below shows that the run still goes
    // on to its end.
    s.spawner().staclesRandum.clear();
    s.spawner().StartSpawning();
    s.tw.Step(60);
    EXPECT_TRUE(s.tw.LoggedContaining("staclesRandum is empty"));
    EXPECT_EQ(s.m->wins(), 1);
}

TEST(MiniGame, AfterAHitLiveObstaclesFallAndNoLongerScore) {
    Stage s(16);
    s.tw.Step(6.0);  // no jumping: the first obstacle hits
    // Everything below depends on the hit, so the test stops here if none has happened.
    ASSERT_FALSE(s.m->playing);
    ASSERT_TRUE(s.m->gameOverPanel->activeSelf());
    auto obstacles = s.tw.world().FindWithTag("Obstacle");
    int score = s.m->score;
    int spawns = s.spawner().spawnCount();
    std::vector<float> y;
    for (GameObject* o : obstacles) {
        // The collider is off, so a falling obstacle can neither hit nor score, and the rigid body
        // is what makes it fall.
        EXPECT_FALSE(o->GetComponent<BoxCollider2D>()->enabled());
        ASSERT_NE(o->GetComponent<Rigidbody2D>(), nullptr);
        y.push_back(o->transform().position().y);
    }
    s.tw.Step(1.5);
    for (size_t i = 0; i < obstacles.size(); ++i) {
        // An obstacle may be destroyed while it falls; its position then says nothing and is not
        // compared.
        if (obstacles[i]->destroyed()) continue;
        EXPECT_LT(obstacles[i]->transform().position().y, y[i] - 1.0f);
    }
    EXPECT_EQ(s.m->score, score);
    // An unchanged count shows that the hit stopped the spawn loop as well as the score.
    EXPECT_EQ(s.spawner().spawnCount(), spawns);
    EXPECT_TRUE(s.tw.LoggedContaining("Đã bật group: "));
}

TEST(MiniGame, ABackgroundPieceReEntersAtMaxWithItsHeight) {
    Stage s(5);
    s.FreezeObstacles();
    s.tw.Frames(1);
    auto* bg = s.root->GetComponentInChildren<MinigameBg>();
    ASSERT_NE(bg, nullptr);
    GameObject& piece = bg->content->transform().GetChild(0)->gameObject();
    ASSERT_NE(piece.GetComponent<MinigameBgObject>(), nullptr);
    float maxX = bg->max->transform().position().x;
    float y = piece.transform().position().y;
    bool wrapped = false;
    float last = piece.transform().position().x;
    for (int i = 0; i < 600 && !wrapped; ++i) {
        s.tw.Frames(1);
        float x = piece.transform().position().x;
        // Pieces travel to the left, so x falls from frame to frame, and a rise can only be the
        // jump back to the right edge.
        if (x > last) {
            wrapped = true;
            // Compared in the very frame of the jump, when the piece must sit exactly at max; a
            // frame later it would have moved on.
            EXPECT_FLOAT_EQ(x, maxX);
            EXPECT_FLOAT_EQ(piece.transform().position().y, y);
        }
        last = x;
    }
    EXPECT_TRUE(wrapped);
}

TEST(MiniGame, LosingTheConnectionStartsTheOfflineRunnerAndRegainingItStopsIt) {
    // Set before the stage is built, so the watcher begins with a connection and the later loss is
    // a real change.
    Reachability::SetOverride(true);
    Stage s(5, 100, false);
    auto* watcher = s.tw.world().FindObjectOfType<NetworkWatcher>();
    ASSERT_NE(watcher, nullptr);
    MiniGameManager* offline = watcher->miniGameManager.get();
    ASSERT_NE(offline, nullptr);
    ASSERT_NE(offline, s.m) << "the offline runner is its own";
    GameObject* panel = watcher->dinoPanel.get();
    s.tw.Frames(2);
    EXPECT_FALSE(offline->playing);
    EXPECT_FALSE(panel->activeSelf());
    Reachability::SetOverride(false);
    // The watcher gets two frames to notice the new state before its panel and runner are read.
    s.tw.Frames(2);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(offline->playing);
    ASSERT_NE(offline->gameOPanel(), nullptr);
    EXPECT_TRUE(offline->gameOPanel()->activeInHierarchy()) << "the offline runner shows its own panel";
    EXPECT_FALSE(s.root->activeSelf()) << "the story's runner stays hidden";
    EXPECT_NE(MiniGameManager::instance.get(), offline) << "the offline runner never becomes the story's instance";
    EXPECT_EQ(KemoraData::GetMiniGamePlaying(), 0);  // offline play stores nothing
    Reachability::SetOverride(true);
    s.tw.Frames(2);
    EXPECT_FALSE(offline->playing);
    EXPECT_FALSE(panel->activeSelf());
    // The override is global, so it is cleared at the end; a later test would otherwise inherit a
    // forced connection state.
    Reachability::SetOverride(std::nullopt);
}

TEST(MiniGame, AConnectionFlapDuringAStoryRunLeavesTheRunAlone) {
    Reachability::SetOverride(true);
    Stage s(12);  // the story's hand-over: a story run is on
    s.FreezeObstacles();
    s.tw.Frames(2);
    s.m->SetPoint(7);
    // Goes down and up twice, so both the loss and the return are seen to leave an active story
    // run untouched, also when they repeat.
    for (bool reachable : {false, true, false, true}) {
        Reachability::SetOverride(reachable);
        s.tw.Frames(2);
        EXPECT_EQ(s.m->score, 7) << "reachable " << reachable;
        EXPECT_TRUE(s.m->playing);
        EXPECT_TRUE(s.root->activeSelf());
        // Stays at 1 because the story's run is still open; offline play taking over or ending
        // would be expected to show in the score, the panel or this flag.
        EXPECT_EQ(KemoraData::GetMiniGamePlaying(), 1);
        EXPECT_FALSE(s.tw.world().FindObjectOfType<NetworkWatcher>()->dinoPanel->activeSelf())
            << "nothing covers the story's run";
    }
    // 48 is four times level 12.
    s.m->SetPoint(48);  // the story's run is still won as usual
    EXPECT_EQ(s.m->wins(), 1);
    Reachability::SetOverride(std::nullopt);
}

}  // namespace
}  // namespace kemora
