// The level scene as a player meets it, built from the shipped levels: the question point,
// the reveal and its click gate, judging, the branch replay, the level advance, the last
// level's endings, pause and leaving.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/progress/KemoraData.h"
#include "game/ads/AdmobManager.h"
#include "game/menu/GirObject.h"
#include "game/minigame/MiniGameManager.h"
#include "game/minigame/ObstacleSpawner.h"
#include "game/story/AnswerLevel.h"
#include "game/story/EndGame.h"
#include "game/story/ShowEnding.h"
#include "game/story/Ending.h"
#include "game/story/GameManager.h"
#include "game/story/HeadEffctUi.h"
#include "game/story/TimelineEvent.h"
#include "game/story/UImanager.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "scenes/level/LevelContent.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

constexpr double k50fps = 0.02;  // each 0.02 s wait then lasts exactly one frame

struct LevelRig {
    TestWorld tw;
    Options options;
    explicit LevelRig(int girl, int level, int hearts = 0, const std::string& platform = "pc") {
        options.platform = platform;
        Prefs::SetInt("GIRL_TYPE", girl);
        KemoraData::SetLevel(level);
        KemoraData::SetHeadSum(hearts);
        RegisterScenes(tw.world(), options);
        tw.world().LoadSceneNow(kLevelScene);
        tw.Frames(1, k50fps);  // start steps: the level starts
    }
    TimelineEvent& te() { return *TimelineEvent::instance; }
    UImanager& ui() { return *UImanager::instance; }
    GameManager& gm() { return *GameManager::instance; }
    PlayableDirector& director() { return *te().director; }
    // Steps until the predicate holds (or the limit passes); returns the time waited.
    double StepUntil(const std::function<bool()>& pred, double limit = 200, double frame = 1.0 / 60.0) {
        double start = tw.world().time().time;
        while (!pred() && tw.world().time().time - start < limit) tw.world().Step(frame);
        return tw.world().time().time - start;
    }
    bool QuestionPaused() { return director().state() == PlayState::Paused && ui().questionUp(); }
    Text* AnswerText(int i) { return ui().question.at(static_cast<size_t>(i))->GetComponentInChildren<Text>(true); }
    Button* AnswerButton(int i) { return ui().question.at(static_cast<size_t>(i))->GetComponent<Button>(); }
    // The index of the first answer with the given verdict (and best flag) for the girl.
    int Find(bool right, bool best) {
        for (int i = 0; i < static_cast<int>(ui().question.size()); ++i) {
            Text* t = AnswerText(i);
            bool r = t->gameObject().GetComponentInParent<AnswerLevel>()->IsRight(*t, gm().girlType);
            bool b = t->GetComponent<Ending>()->ForGirl(gm().girlType)->isBestEnding;
            if (r == right && (!right || b == best)) return i;
        }
        return -1;
    }
};

TEST(Judging, VerdictWordsWinOverTheLikedList) {
    struct Case {
        const char* word;
        bool listed, right;
    } cases[] = {{"ending3", false, true}, {"ending1", true, true}, {"false2.1", true, false},
                 {"false", false, false},  {"", true, true},         {"", false, false},
                 {"right", true, true},    {"right", false, false}};
    for (auto& c : cases) EXPECT_EQ(AnswerLevel::Judge(c.word, c.listed), c.right) << c.word << " " << c.listed;
}

TEST(StoryFlow, GroupSelectionMutesOtherGroupsAndWarnsForAMissingOne) {
    LevelRig r(1, 1);
    r.te().SetOnlyGroupActive("right");
    for (TrackAsset* g : r.director().playableAsset->GroupTracks())
        for (auto& child : g->children()) EXPECT_EQ(child->muted, g->name != "right") << g->name;
    r.te().SetOnlyGroupActive("no such group");
    EXPECT_TRUE(r.tw.Logged("Group không tồn tại: no such group"));
    for (TrackAsset* g : r.director().playableAsset->GroupTracks())
        for (auto& child : g->children()) EXPECT_EQ(child->muted, g->name != "right");
}

TEST(StoryFlow, TheQuestionRevealsItsAnswersInTurnAndClicksCountOnlyAfterwards) {
    LevelRig r(1, 0);
    r.StepUntil([&] { return r.QuestionPaused(); }, 200, k50fps);
    ASSERT_TRUE(r.QuestionPaused());
    // The same marker passed again before an answer shows nothing more.
    r.te().StopAndShowMenu();
    EXPECT_EQ(r.tw.CountLogged("StopAndShowMenu Call checkkk"), 2);
    ASSERT_EQ(r.ui().question.size(), 3u);
    // The reveal starts when the menu's "Show" state has played; the first answer shows 1.5 s
    // later, so the third shows about 4.9 s and clicks count about 5.6 s after the reveal start.
    double first = r.StepUntil([&] { return r.ui().question[0]->activeSelf(); }, 20, k50fps);
    double revealStart = first - 1.5;
    double third = first + r.StepUntil([&] { return r.ui().question[2]->activeSelf(); }, 20, k50fps);
    EXPECT_NEAR(third - revealStart, 4.9, 0.1);
    r.tw.Click(*r.AnswerButton(0)->targetGraphic);  // too early: ignored
    EXPECT_FALSE(r.tw.LoggedContaining("ktt "));
    double click = third + r.StepUntil([&] { return r.gm().canClick(); }, 20, k50fps) + 2 * k50fps;
    EXPECT_NEAR(click - revealStart, 5.6, 0.12);
    int right = r.Find(true, true);
    int wrong = r.Find(false, false);
    ASSERT_GE(right, 0);
    ASSERT_GE(wrong, 0);
    double questionTime = r.te().lastTimeStop();
    r.tw.Click(*r.AnswerButton(right)->targetGraphic);
    r.tw.Click(*r.AnswerButton(wrong)->targetGraphic);  // a second click does nothing
    r.tw.Step(3.0);
    EXPECT_TRUE(r.tw.Logged("Correct"));
    EXPECT_FALSE(r.tw.Logged("Wrong"));
    EXPECT_EQ(r.tw.CountLogged("ktt 2 ending1"), 1);
    EXPECT_DOUBLE_EQ(r.te().lastTimeStop(), questionTime + static_cast<double>(0.1f));
    EXPECT_EQ(r.director().state(), PlayState::Playing);
    EXPECT_FALSE(r.ui().questionUp());
}

// Plays the current level: waits for the answers, clicks the chosen one, waits for the advance.
void PlayLevel(LevelRig& r, bool right) {
    int level = r.gm().indexTimeLinelevel;
    r.StepUntil([&] { return r.gm().canClick(); });
    ASSERT_TRUE(r.gm().canClick()) << "level " << level;
    int pick = r.Find(right, true);
    if (pick < 0) pick = r.Find(right, false);
    ASSERT_GE(pick, 0);
    r.tw.Click(*r.AnswerButton(pick)->targetGraphic);
    r.StepUntil([&] { return KemoraData::GetLevel() == level + 1; });
    ASSERT_EQ(KemoraData::GetLevel(), level + 1);
}

TEST(StoryFlow, KeysOneToThreeAnswerLikeAClickOnceTheAnswersAreClickable) {
    const Key keys[] = {Key::Num1, Key::Num2, Key::Num3};
    for (int k = 0; k < 3; ++k) {
        LevelRig r(1, 0);
        r.StepUntil([&] { return r.QuestionPaused(); }, 200, k50fps);
        ASSERT_TRUE(r.QuestionPaused());
        r.StepUntil([&] { return r.ui().question[0]->activeSelf(); }, 20, k50fps);
        r.tw.PressKey(keys[k]);  // the answers are still coming in: ignored
        EXPECT_FALSE(r.tw.LoggedContaining("ktt ")) << "key " << k + 1;
        r.StepUntil([&] { return r.gm().canClick(); }, 20, k50fps);
        ASSERT_TRUE(r.gm().canClick());
        Text* t = r.AnswerText(k);
        const bool right = t->gameObject().GetComponentInParent<AnswerLevel>()->IsRight(*t, r.gm().girlType);
        const std::string type = t->GetComponent<Ending>()->ForGirl(r.gm().girlType)->ending;
        r.tw.PressKey(keys[k]);
        r.tw.PressKey(keys[(k + 1) % 3]);  // a second answer does nothing
        r.tw.Step(3.0);
        EXPECT_EQ(r.tw.CountLogged(right ? "Correct" : "Wrong"), 1) << "key " << k + 1;
        EXPECT_FALSE(r.tw.Logged(right ? "Wrong" : "Correct")) << "key " << k + 1;
        EXPECT_EQ(r.tw.CountLogged("ktt " + type), 1) << "key " << k + 1;
        EXPECT_FALSE(r.ui().questionUp());
    }
}

// A key pressed once all three answers are on screen, in the short wait before they take
// clicks, answers the moment they do (and only once).
TEST(StoryFlow, AKeyPressedAsTheRevealEndsAnswersOnceTheAnswersTakeClicks) {
    LevelRig r(1, 0);
    r.StepUntil([&] { return r.QuestionPaused(); }, 200, k50fps);
    ASSERT_TRUE(r.QuestionPaused());
    r.StepUntil([&] { return r.tw.Logged("SHOW XONG"); }, 20, k50fps);
    ASSERT_FALSE(r.gm().canClick());
    Text* t = r.AnswerText(1);
    const std::string type = t->GetComponent<Ending>()->ForGirl(r.gm().girlType)->ending;
    r.tw.PressKey(Key::Num2);
    EXPECT_FALSE(r.tw.LoggedContaining("ktt ")) << "not before the answers take clicks";
    r.tw.Step(4.0);
    EXPECT_EQ(r.tw.CountLogged("ktt " + type), 1);
    EXPECT_EQ(r.tw.CountLogged("Correct") + r.tw.CountLogged("Wrong"), 1);
    EXPECT_FALSE(r.ui().questionUp());
}

TEST(StoryFlow, TheAdvanceStoresTheLevelFirstAndLevelThreeStartsAtThirteenSeconds) {
    LevelRig r(3, 2);
    PlayLevel(r, true);
    EXPECT_EQ(r.gm().indexTimeLinelevel, 3);
    EXPECT_EQ(Prefs::GetInt("LEVEL_3"), 3);
    EXPECT_EQ(KemoraData::GetHeadSum(), 0);  // level 2 never pays
    EXPECT_NEAR(r.director().time(), 13.0, 0.05);
    EXPECT_EQ(r.director().gameObject().name, "TimeLine_03");
}

TEST(StoryFlow, LevelsZeroAndTwoPayNothingAndABestAnswerPaysOnDesktop) {
    LevelRig r(2, 0);
    PlayLevel(r, true);
    EXPECT_EQ(KemoraData::GetHeadSum(), 0);
    PlayLevel(r, true);  // level 1, a best answer on a desktop build: 50 to 70
    int h = KemoraData::GetHeadSum();
    EXPECT_GE(h, 50);
    EXPECT_LE(h, 70);
}

TEST(StoryFlow, TheLastLevelPicksItsBranchByHeartScoreAndGirl) {
    LevelRig r(3, 33);
    struct Case {
        int hearts, girl;
        const char* group;
    } cases[] = {{999, 2, "false2.3"}, {1000, 2, "ending3"}, {499, 2, "false1.3"}, {500, 2, "false2.3"},
                 {0, 0, "false1.1"},   {700, 1, "false2.2"}, {1300, 0, "ending1"}};
    for (auto& c : cases) EXPECT_EQ(r.te().LastLevelGroup(c.hearts, c.girl), c.group) << c.hearts;
    // Whatever the answer's own group says, the score decides.
    r.gm().headSum = 999;
    r.te().Play(r.ui().answerLevels[33].get(), "", "ending3", true);
    EXPECT_TRUE(r.tw.Logged("ktt 2 false2.3"));
}

TEST(StoryFlow, JumEndingSwitchesToTheGoodEndingBelow1250) {
    LevelRig r(1, 33);
    r.te().SetOnlyGroupActive("ending1");
    r.director().SetTime(127.0);
    for (int hearts : {1250, 1249}) {
        r.gm().headSum = hearts;
        r.tw.ClearLog();
        r.te().JumEnding();
        EXPECT_EQ(r.tw.Logged("Đã bật group: ending2 và tắt toàn bộ group khác!"), hearts == 1249);
        EXPECT_NEAR(r.director().time(), 127.0, 1e-9);
    }
}

TEST(StoryFlow, PauseStopsTimeAndContinueResumesOnlyWithoutAQuestion) {
    LevelRig r(1, 1);
    r.tw.Step(2.0);
    r.tw.PressKey(Key::Escape);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_EQ(r.director().state(), PlayState::Paused);
    double held = r.director().time();
    r.tw.Step(1.0);
    EXPECT_EQ(r.director().time(), held);
    r.ui().OnContinue();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(r.director().state(), PlayState::Playing);
    r.StepUntil([&] { return r.QuestionPaused(); });
    r.ui().OnExit();
    r.ui().OnContinue();
    EXPECT_EQ(r.director().state(), PlayState::Paused);  // the question is up
    r.ui().OnExit();
    r.ui().OnBackHome();
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST(StoryFlow, AFinishedStoryPlaysItsEndingAgainFromTheQuestion) {
    // "See the ending" at stored level 34: the last level's ending for the score, never an
    // empty stage; the stored level stays finished.
    struct Case {
        int girl, hearts;
        const char* group;
        const char* ending;
    };
    // 1880 is a best play's score: the reveal's counter must reach it, not stop short.
    for (Case c : {Case{1, 700, "false2.1", "bad"}, Case{3, 1300, "ending3", "best"}, Case{2, 1880, "ending2", "best"}}) {
        LevelRig r(c.girl, 34, c.hearts);
        r.tw.Frames(2);
        ASSERT_TRUE(r.te().director) << c.girl;
        EXPECT_EQ(r.te().director.get(), r.te().allTimeLine[33].get());
        EXPECT_TRUE(r.tw.Logged(std::string("ktt 2 ") + c.group)) << c.girl;
        EXPECT_EQ(r.director().state(), PlayState::Playing);
        EXPECT_GT(r.director().time(), 100.0);  // from the question on
        r.StepUntil([] { return ShownEnding() != nullptr; }, 200);
        ASSERT_NE(ShownEnding(), nullptr);
        EXPECT_STREQ(ShownEnding(), c.ending);
        EXPECT_TRUE(r.tw.LoggedContaining("ShowEnding: the reveal counts to " + std::to_string(c.hearts)));
        bool counted = false;
        for (ShowEnding* show : r.tw.world().FindObjectsOfType<ShowEnding>(true))
            if (show->scoreText && show->scoreText->text == std::to_string(c.hearts)) counted = true;
        EXPECT_TRUE(counted) << "the counter reaches " << c.hearts;
        EXPECT_EQ(KemoraData::GetLevel(), 34);
        EXPECT_EQ(KemoraData::GetHeadSum(), c.hearts);
    }
}

TEST(StoryFlow, HomeOnTheClosingPanelLeavesAFinishedStory) {
    LevelRig r(1, 33, 1100);
    r.te().phase().RunnerStarted();  // past the runner: the story goes straight to its question
    r.StepUntil([&] { return r.QuestionPaused() && r.gm().canClick(); });
    ASSERT_TRUE(r.gm().canClick());
    r.tw.Click(*r.AnswerButton(0)->targetGraphic);
    r.StepUntil([] { return ShownEnding() != nullptr; }, 200);
    ASSERT_NE(ShownEnding(), nullptr);
    EXPECT_EQ(KemoraData::GetLevel(), 34);  // stored as the panel shows, before any button
    int heartsAtPanel = KemoraData::GetHeadSum();
    Button* home = EndGame::shown->gameObject().GetComponentInChildren<Button>();
    ASSERT_NE(home, nullptr);
    r.tw.Click(*home->targetGraphic);
    r.tw.Step(0.2);
    ASSERT_EQ(r.tw.world().activeSceneIndex(), kMenuScene);
    EXPECT_EQ(KemoraData::GetLevel(), 34);
    EXPECT_EQ(KemoraData::GetHeadSum(), heartsAtPanel);
    GirObject* card = nullptr;
    for (GirObject* g : r.tw.world().FindObjectsOfType<GirObject>())
        if (g->girlType == GirlType::dreamy) card = g;
    ASSERT_NE(card, nullptr);
    r.tw.Step(0.1);
    EXPECT_EQ(card->infoLevel->text, Localization::Get("MMN_Đã yêu"));
}

TEST(StoryFlow, TheClosingPanelLeftPastTheLevelsEndStaysLitAndItsWaysHomeWork) {
    // A player who stays on the panel well past the level's own end: the panel is still there,
    // nothing dims it or stops the clock, and both Home and Escape take the player home.
    enum class Way { Home, Escape };
    for (Way way : {Way::Home, Way::Escape}) {
        LevelRig r(1, 33, 1100);
        r.te().phase().RunnerStarted();
        r.StepUntil([&] { return r.QuestionPaused() && r.gm().canClick(); });
        ASSERT_TRUE(r.gm().canClick());
        r.tw.Click(*r.AnswerButton(0)->targetGraphic);
        r.StepUntil([] { return ShownEnding() != nullptr; }, 200);
        ASSERT_NE(ShownEnding(), nullptr);
        r.tw.Step(60.0);
        EXPECT_TRUE(r.tw.LoggedContaining("the closing panel stays")) << "the level's end came and went";
        EXPECT_NE(ShownEnding(), nullptr);
        EXPECT_EQ(Time::timeScale(), 1.0f);
        Image* fade = r.ui().panel.get();
        EXPECT_TRUE(!fade || !fade->gameObject().activeInHierarchy() || fade->color.a < 0.01f) << "no black over it";
        EXPECT_TRUE(!r.ui().exitPanel || !r.ui().exitPanel->activeInHierarchy());
        EXPECT_EQ(KemoraData::GetLevel(), 34);
        if (way == Way::Home) {
            Button* home = EndGame::shown->gameObject().GetComponentInChildren<Button>();
            ASSERT_NE(home, nullptr);
            r.tw.Click(*home->targetGraphic);
        } else {
            r.tw.PressKey(Key::Escape);
        }
        r.tw.Step(0.2);
        EXPECT_EQ(r.tw.world().activeSceneIndex(), kMenuScene) << (way == Way::Home ? "Home" : "Escape");
    }
}

TEST(StoryFlow, TheLastLevelsEndPaysNoHeartsAfterTheEnding) {
    // The ending shown at 982 hearts is the bad one; the level's end adds nothing after it.
    LevelRig r(2, 33, 982);
    r.te().phase().RunnerStarted();
    r.StepUntil([&] { return r.QuestionPaused() && r.gm().canClick(); });
    int best = r.Find(true, true);
    ASSERT_GE(best, 0);
    r.tw.Click(*r.AnswerButton(best)->targetGraphic);
    r.StepUntil([&] { return r.gm().indexTimeLinelevel == 34; }, 300);
    EXPECT_EQ(KemoraData::GetLevel(), 34);
    EXPECT_EQ(KemoraData::GetHeadSum(), 982);
    EXPECT_TRUE(r.tw.Logged("ktt 2 false2.2"));
}

TEST(StoryFlow, TheCKeySavesAScreenshotInTheLevelAsInTheMenu) {
    LevelRig r(1, 1);
    r.tw.ClearLog();
    r.tw.PressKey(Key::C);
    EXPECT_TRUE(r.tw.LoggedContaining("Đã chụp màn hình tại: "));
    EXPECT_TRUE(r.tw.LoggedContaining("/Screenshots/screenshot_"));
}

TEST(StoryFlow, TheAdvertButtonShowsOnPhonesAndAsksForTheMenuClickInterstitial) {
    for (const char* platform : {"pc", "android"}) {
        LevelRig r(1, 1, 0, platform);
        GameObject* advert = r.ui().interBtn.get();
        ASSERT_NE(advert, nullptr);
        const bool phone = std::string(platform) != "pc";
        EXPECT_EQ(advert->activeInHierarchy(), phone) << platform;
        if (!phone) continue;
        // An ad manager with nothing to show: a granted request starts the interstitial
        // waterfall, which has no tiers and says so at once.
        auto* ads = r.tw.world().CreateObject("AdmobManager")->AddComponent<AdmobManager>();
        for (AD_ID* ids : {&ads->adID_Test, &ads->adID_Android, &ads->adID_IOS}) {
            ids->interIds.clear();
            ids->rewardIds.clear();
        }
        ads->admodSetup.showInterOnmenuClick = true;
        ads->admodSetup.firstLevelShow = 0;
        ads->admodSetup.timeShow = 0;
        ads->admodSetup.timeReplayLoadInterBack = 1000;
        r.tw.Step(0.5);
        r.tw.ClearLog();
        r.tw.Click(*advert->GetComponent<Button>()->targetGraphic);
        EXPECT_TRUE(r.tw.Logged("Interstitial waterfall: all failed")) << "the click reached the ad manager";
    }
}

TEST(StoryFlow, EveryOperationTheContentCallsDispatches) {
    // The markers of every shipped level, compiled as the scene plays them: each one's
    // operation must be found and called (a missing table line logs "no operation").
    LevelRig r(1, 0);
    std::set<std::string> used;
    // Each level's timeline is compiled as it starts: every one is prepared here.
    for (int i = 0; i < static_cast<int>(r.te().allTimeLine.size()); ++i) r.te().prepareLevel(i);
    for (auto& d : r.te().allTimeLine)
        if (d && d->playableAsset)
            for (TrackAsset* t : d->playableAsset->LeafTracks())
                for (const TimelineMarker& m : t->markers) used.insert(m.operation);
    for (const char* core : {"StopAndShowMenu", "NeckTimeLine", "StopFall", "CameraSake", "JumEnding"})
        EXPECT_TRUE(used.count(core)) << core << " is no longer used by the content; update this list";
    for (const std::string& op : used) {
        // The smaller choice's marker is the level scene's own (it opens the choice card), not
        // a story operation: the recall tests play it through the real binary.
        if (op == kemora::kSmallChoiceMarker) continue;
        r.tw.ClearLog();
        TimelineMarker m{0, op, {}};
        r.te().CallOperation(m);
        EXPECT_FALSE(r.tw.LoggedContaining("no operation")) << op;
        EXPECT_TRUE(TimelineEvent::HasMarkerOperation(op)) << op;
    }
}

}  // namespace
}  // namespace kemora

namespace kemora {
namespace {

TEST(StoryFlow, OnAPhoneTheLevelEndWaitsForTheOfferThenGoesOnAsBefore) {
    LevelRig r(1, 1, 0, "android");
    // An ad manager with nothing to show, so the offer stays until it is closed.
    auto* ads = r.tw.world().CreateObject("AdmobManager")->AddComponent<AdmobManager>();
    for (AD_ID* ids : {&ads->adID_Test, &ads->adID_Android, &ads->adID_IOS}) {
        ids->interIds.clear();
        ids->rewardIds.clear();
    }
    r.StepUntil([&] { return r.gm().canClick(); });
    ASSERT_TRUE(r.gm().canClick());
    const int best = r.Find(true, true);
    ASSERT_GE(best, 0);
    r.tw.Click(*r.AnswerButton(best)->targetGraphic);
    HeadEffctUi* hearts = HeadEffctUi::instance.get();
    ASSERT_NE(hearts, nullptr);
    r.StepUntil([&] { return hearts->rewarPanel && hearts->rewarPanel->activeSelf(); }, 200, k50fps);
    ASSERT_TRUE(hearts->rewarPanel->activeSelf());
    const int paid = KemoraData::GetHeadSum();
    EXPECT_GE(paid, 30);  // a phone's best pay-out, stored before the offer opens
    EXPECT_LE(paid, 60);
    // The offer counts down for 5 s; until it closes the level does not move on.
    r.StepUntil([] { return false; }, 4.5, k50fps);
    EXPECT_EQ(KemoraData::GetLevel(), 1);
    hearts->OnClickContinued();
    // Then the hearts' 2.5 s and the fade's 1.5 s to the advance.
    const double after = r.StepUntil([] { return KemoraData::GetLevel() == 2; }, 20, k50fps);
    EXPECT_NEAR(after, 4.0, 0.05);
    EXPECT_EQ(KemoraData::GetHeadSum(), paid);
}

// The story's runner point reached: the hand-over runs and the runner starts, its obstacles
// held where they appear so no score or hit comes between the steps of a test.
MiniGameManager* HandOverToTheRunner(LevelRig& r) {
    r.te().StopFall();
    r.StepUntil([] { return MiniGameManager::instance && MiniGameManager::instance->playing; }, 5, k50fps);
    MiniGameManager* runner = MiniGameManager::instance.get();
    if (runner && runner->spawner) runner->spawner->obstacleSpeed = 0;
    return runner;
}

// The time scale as the game's own controls leave it: requests combine, none overwrites another.
TEST(StoryFlow, ThePauseAndTheRunnersPaceCombineAndHomeSetsTimeBackToOne) {
    LevelRig r(1, 12);  // a runner target of 48
    MiniGameManager* runner = HandOverToTheRunner(r);
    ASSERT_NE(runner, nullptr);
    struct Step {
        const char* what;
        std::function<void()> act;
        float scale;
    } steps[] = {
        {"the runner scores 30", [&] { runner->SetPoint(30); }, 1.15f},
        {"Escape pauses", [&] { r.tw.PressKey(Key::Escape); }, 0.0f},
        {"a point while paused keeps the pause", [&] { runner->SetPoint(40); }, 0.0f},
        {"continue brings the runner's pace back", [&] { r.ui().OnContinue(); }, 1.2f},
        {"pause again", [&] { r.ui().OnExit(); }, 0.0f},
        {"home from the pause panel", [&] { r.ui().OnBackHome(); }, 1.0f},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_FLOAT_EQ(Time::timeScale(), s.scale) << s.what;
    }
}

TEST(StoryFlow, HomeFromTheClosingPanelRunsTheMenuAtOne) {
    LevelRig r(1, 33);
    MiniGameManager* runner = HandOverToTheRunner(r);
    ASSERT_NE(runner, nullptr);
    runner->SetPoint(100);  // a runner lost at the last level keeps its pace
    ASSERT_FLOAT_EQ(Time::timeScale(), 1.25f);
    auto* panel = r.tw.world().CreateObject("closing")->AddComponent<EndGame>();
    panel->OnBackHome();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    r.tw.Frames(2);
    EXPECT_EQ(GameManager::instance.get(), nullptr) << "the menu was loaded";
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

}  // namespace
}  // namespace kemora
