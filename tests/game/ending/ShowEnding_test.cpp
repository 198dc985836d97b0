// The score reveal and the closing panel on a small assembled last level: classification at the
// thresholds, the fanfare fixed at 1000, the bar's clamping read back by the counter, the pause
// and resume of the story timeline, cancelling by deactivation, and the way home.
#include "game/story/ShowEnding.h"

#include <gtest/gtest.h>

#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/story/EndGame.h"
#include "game/story/GameManager.h"
#include "game/story/TimelineEvent.h"
#include "tests/support/SoundRig.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Runs the score reveal and the closing panel on a small hand-wired canvas and judges them by the
// texts, sounds and director state they leave. The fixture builds both objects inactive, then
// starts the story timeline, so a test begins with a playing director. A test stores its score in
// gm->headSum before activating the reveal, steps simulated time and reads the result; the reveal
// has to be deactivated before it can start again. This constant is the winning title's scale at
// the start of a reveal, and the grown size is that plus 1.
constexpr float kTitleScale = 1.263641f;

class ShowEndingTest : public ::testing::Test {
protected:
    ShowEndingTest() : sounds(tw.world()) {
        World& w = tw.world();
        gm = w.CreateObject("GameManager")->AddComponent<GameManager>();
        GameObject* teObj = w.CreateObject("TimelineEvent");
        te = teObj->AddComponent<TimelineEvent>();
        director = w.CreateObject("Level33")->AddComponent<PlayableDirector>();
        auto asset = std::make_shared<TimelineAsset>();
        asset->duration = 300;
        director->playableAsset = asset;
        te->director = director;

        GameObject* canvas = w.CreateObject("EndingCanvas");
        // Created inactive so that the reveal cannot start while its fields are still being filled
        // in; activation is what starts it in the tests.
        reveal = w.CreateObject("EndingReveal", &canvas->transform(), false);
        show = reveal->AddComponent<ShowEnding>();
        auto text = [&](const char* name, Transform* parent) {
            return w.CreateObject(name, parent)->AddComponent<Text>();
        };
        Transform* r = &reveal->transform();
        show->scoreText = text("Score", r);
        // The order alone, bad, good, best is shared by titles, labels and panelLabels, so one
        // index means the same ending in all three arrays and in the ending field of the test
        // cases.
        show->alonending = titles[0] = text("AloneTitle", r);
        show->badending = titles[1] = text("BadTitle", r);
        show->goodending = titles[2] = text("GoodTitle", r);
        show->bestending = titles[3] = text("BestTitle", r);
        show->alonending_Show = labels[0] = text("AloneLabel", r);
        show->badending_Show = labels[1] = text("BadLabel", r);
        show->goodending_Show = labels[2] = text("GoodLabel", r);
        show->bestending_Show = labels[3] = text("BestLabel", r);
        fxno = w.CreateObject("FxNo", r, false);
        fxhut = w.CreateObject("FxHut", r, false);
        success = w.CreateObject("Success", r, false);
        show->fxno = fxno;
        show->fxhut = fxhut;
        show->succesOb = success;
        bar = w.CreateObject("Bar", r)->AddComponent<Slider>();
        bar->minValue = 0;
        // The counter shows what the bar holds, so this range also bounds the displayed number: a
        // score of 2600 ends at 1500.
        bar->maxValue = 1500;
        show->Slider = bar;

        panel = w.CreateObject("EndPanel", &canvas->transform(), false);
        endGame = panel->AddComponent<EndGame>();
        Transform* p = &panel->transform();
        for (int i = 0; i < 4; ++i) panelLabels[i] = text(("PanelLabel" + std::to_string(i)).c_str(), p);
        endGame->alonending_Show = panelLabels[0];
        endGame->badending_Show = panelLabels[1];
        endGame->goodending_Show = panelLabels[2];
        endGame->bestending_Show = panelLabels[3];

        tw.Frames(1);  // the level state loads (no stored score) and the sound pool is made
        te->director = director;  // the level start found no level list; this is the story timeline
        // The director must be playing before a reveal, or the checks that activation pauses it
        // and that the end resumes it would prove nothing.
        director->Play();
        tw.Frames(1);
    }

    // Gives the index of the one active text, or -2 when none or several are active, so a
    // comparison with 0 to 3 also fails on a leftover text. With 1 and 3 both active, count is 2
    // and the result is -2.
    static int Shown(Text* const (&texts)[4]) {
        int shown = -1, count = 0;
        for (int i = 0; i < 4; ++i)
            if (texts[i]->gameObject().activeSelf()) shown = i, ++count;
        return count == 1 ? shown : -2;
    }

    // Activates the reveal with a score and plays it through (success takes about 18.2 s).
    void Reveal(int score) {
        gm->headSum = score;
        // Forgets the sounds of the previous reveal, so that Played() and Count() cover this run
        // alone.
        sounds.Clear();
        reveal->SetActive(true);
        tw.Step(19.0);
    }

    // Must stay above sounds: members are constructed in declaration order, and the constructor
    // passes tw.world() to the SoundRig. Destruction runs the other way, so the rig goes before
    // the world.
    TestWorld tw;
    SoundRig sounds;
    GameManager* gm = nullptr;
    TimelineEvent* te = nullptr;
    PlayableDirector* director = nullptr;
    GameObject* reveal = nullptr;
    GameObject* panel = nullptr;
    GameObject *fxno = nullptr, *fxhut = nullptr, *success = nullptr;
    ShowEnding* show = nullptr;
    EndGame* endGame = nullptr;
    Slider* bar = nullptr;
    Text* titles[4] = {};
    Text* labels[4] = {};
    Text* panelLabels[4] = {};
};

TEST(EndingClassification, StrictLessThanInThresholdOrder) {
    struct Case {
        int score;
        EndingKind kind;
    };
    // The scores sit on both sides of each threshold. 499 is below 500 and gives alone; 500 is
    // not, but is below 1000, and gives bad; 1250 is below none of the three and gives best.
    // Negative scores fall under the first test.
    for (Case c : {Case{-20, EndingKind::alone}, Case{0, EndingKind::alone}, Case{499, EndingKind::alone},
                   Case{500, EndingKind::bad}, Case{999, EndingKind::bad}, Case{1000, EndingKind::good},
                   Case{1249, EndingKind::good}, Case{1250, EndingKind::best}, Case{5000, EndingKind::best}})
        EXPECT_EQ(ClassifyEnding(c.score, 500, 1000, 1250), c.kind) << c.score;
    EXPECT_STREQ(EndingName(EndingKind::alone), "alone");
    EXPECT_STREQ(EndingName(EndingKind::best), "best");
}

TEST_F(ShowEndingTest, RevealAndPanelShowTheEarnedEndingWithItsFanfare) {
    struct Case {
        int score;
        int ending;  // index into alone, bad, good, best
        bool success;
    };
    for (Case c : {Case{499, 0, false}, Case{500, 1, false}, Case{999, 1, false}, Case{1000, 2, true},
                   Case{1249, 2, true}, Case{1250, 3, true}, Case{-30, 0, false}}) {
        Reveal(c.score);
        EXPECT_EQ(Shown(labels), c.ending) << c.score;
        EXPECT_EQ(Shown(titles), c.ending) << c.score;
        // The whole list is compared, so order and number count as well: 499 must give three
        // sounds and 1000 four.
        std::vector<std::string> expected = {"SHOW_SCORE_HEAD", "SHOW_SCORE_HEAD"};
        if (c.success) expected.insert(expected.end(), {"SHOW_SCORE_ZE", "SHOW_SCORE_VOTAY"});
        else expected.push_back("SHOW_SCORE_FALSE");
        EXPECT_EQ(sounds.Played(), expected) << c.score;
        // This object appears for failing scores too, such as 499, so it marks how far the reveal
        // has come and not a good result.
        EXPECT_TRUE(success->activeSelf());
        EXPECT_EQ(director->state(), PlayState::Playing) << c.score;
        // The same panel is opened again for every score, so it has to hide the label of the
        // previous case as well as show the new one; Shown would answer -2 otherwise.
        panel->SetActive(true);
        EXPECT_EQ(Shown(panelLabels), c.ending) << c.score;
        panel->SetActive(false);
        reveal->SetActive(false);
    }
}

TEST_F(ShowEndingTest, FanfareSwitchesAtOneThousandWhateverTheThresholds) {
    // Lowered thresholds separate the two decisions: 999 is past 300 and earns the best label, yet
    // is still under 1000 and gets the failing sound.
    gm->badEnding = 100, gm->ending = 200, gm->bestending = 300;
    Reveal(999);
    EXPECT_EQ(Shown(labels), 3);  // best under these thresholds
    EXPECT_EQ(sounds.Count("SHOW_SCORE_FALSE"), 1);
    EXPECT_EQ(sounds.Count("SHOW_SCORE_ZE"), 0);
    reveal->SetActive(false);

    // The reverse case: 1000 is below 1100 and so is labelled alone, but it reaches the fixed
    // limit and gets the winning sounds.
    gm->badEnding = 1100, gm->ending = 1200, gm->bestending = 1300;
    Reveal(1000);
    EXPECT_EQ(Shown(labels), 0);  // alone under these thresholds
    EXPECT_EQ(sounds.Count("SHOW_SCORE_ZE"), 1);
    EXPECT_EQ(sounds.Count("SHOW_SCORE_VOTAY"), 1);
    EXPECT_EQ(sounds.Count("SHOW_SCORE_FALSE"), 0);
}

TEST_F(ShowEndingTest, CounterReadsTheBarSoItStopsAtTheBarsEnds) {
    gm->headSum = 2600;
    reveal->SetActive(true);
    // No time has been stepped yet, so the pause and the zeroed counter have to happen within the
    // activation itself.
    EXPECT_EQ(director->state(), PlayState::Paused);
    EXPECT_EQ(show->scoreText->text, "0");
    // 1.5 s pass before the count and 2.5 s are half of its 5 s. The extra 0.05 s adds about 26
    // points at 520 a second, which the tolerance of 50 absorbs.
    tw.Step(1.5 + 2.5 + 0.05);  // half way through the count: 1300 of 2600
    int mid = std::stoi(show->scoreText->text);
    EXPECT_NEAR(mid, 1300, 50);
    // 7.05 s in total, past the end of the count at 6.5 s, so the number has come to rest.
    tw.Step(3.0);
    EXPECT_EQ(show->scoreText->text, "1500");
    EXPECT_EQ(bar->value(), 1500.0f);
    reveal->SetActive(false);

    gm->headSum = -250;
    // Moving the lower end below zero shows that the floor comes from the bar: -250 stops at -100,
    // not at 0.
    bar->minValue = -100;
    reveal->SetActive(true);
    tw.Step(7.0);
    EXPECT_EQ(show->scoreText->text, "-100");
    EXPECT_EQ(bar->value(), -100.0f);
}

TEST_F(ShowEndingTest, TimelinePausedUntilTheRevealEnds) {
    gm->headSum = 1300;
    reveal->SetActive(true);
    EXPECT_EQ(director->state(), PlayState::Paused);
    // Just short of the roughly 18.2 s a successful reveal takes. The success object is already up
    // here while the story still waits; the next half second crosses the end.
    tw.Step(18.0);
    EXPECT_EQ(director->state(), PlayState::Paused);
    EXPECT_TRUE(success->activeSelf());
    tw.Step(0.5);
    EXPECT_EQ(director->state(), PlayState::Playing);
    EXPECT_TRUE(show->finished());
    // The pulse has ended where it began: the grown size.
    EXPECT_NEAR(titles[3]->transform().localScale.x, kTitleScale + 1.0f, 1e-4);
}

TEST_F(ShowEndingTest, DeactivatingCancelsTheRevealAndThePulse) {
    gm->headSum = 1300;
    reveal->SetActive(true);
    // The parts are the wait, the count, the title's growth and one second of pulse, 8 s in all,
    // which leaves about 10 s of the reveal to be cancelled.
    tw.Step(1.5 + 5.0 + 0.5 + 1.0);  // grown, pulsing, fanfare started
    ASSERT_EQ(sounds.Count("SHOW_SCORE_ZE"), 1);
    reveal->SetActive(false);
    float frozen = titles[3]->transform().localScale.x;
    size_t played = sounds.Played().size();
    // Longer than the rest of the reveal, so a routine that survived the deactivation would have
    // changed the scale, added a sound or shown the success object by now.
    tw.Step(20.0);
    EXPECT_EQ(titles[3]->transform().localScale.x, frozen);
    EXPECT_EQ(sounds.Played().size(), played);
    EXPECT_FALSE(success->activeSelf());
    EXPECT_EQ(director->state(), PlayState::Paused);  // stays paused until something plays it

    // Reactivating starts again from the beginning.
    reveal->SetActive(true);
    EXPECT_EQ(show->scoreText->text, "0");
    // Compared exactly, because a restart has to put the starting scale back; growing on from the
    // frozen value would make the title larger with each reveal.
    EXPECT_EQ(titles[3]->transform().localScale.x, kTitleScale);
    tw.Step(19.0);
    EXPECT_EQ(director->state(), PlayState::Playing);
}

TEST_F(ShowEndingTest, HomeButtonLoadsTheMenuScene) {
    World& w = tw.world();
    w.RegisterScene(0, "MainMenu", [](World& wl) { wl.CreateObject("MenuMarker"); });
    panel->SetActive(true);
    endGame->OnBackHome();
    // The scene change is given a frame to take effect before the index and the marker object are
    // read.
    tw.Frames(1);
    EXPECT_EQ(w.activeSceneIndex(), 0);
    EXPECT_NE(w.Find("MenuMarker"), nullptr);
}

}  // namespace
}  // namespace kemora
