// A level as it starts and as its lines show: each start compiles the level once, for the girl
// played; in every reading mode the chosen answer is spoken back and the HUD has its reading
// buttons; a bubble is sized for the text it types, the names put in.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/dialogue/LineFit.h"
#include "game/dialogue/NameTokens.h"
#include "game/dialogue/ReadingSettings.h"
#include "game/dialogue/TextEffct.h"
#include "game/dialogue/TextLook.h"
#include "game/progress/KemoraData.h"
#include "game/story/GameManager.h"
#include "game/story/TimelineEvent.h"
#include "game/story/UImanager.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "scenes/level/Bubbles.h"
#include "scenes/level/LevelTimeline.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// The frame length for stepping the world by hand, a sixtieth of a second, so a StepUntil limit of
// 2 allows roughly 120 steps when time runs at normal speed.
constexpr double kFrame = 1.0 / 60.0;

// Releases the forced mode in the destructor, so a failed ASSERT, which returns from the test
// early, can't leave it set for the next test. The tests declare it before their Rig, so the mode
// outlasts the world that reads it.
struct ModeScope {
    explicit ModeScope(ReadingMode m) { ReadingSettings::Force(m); }
    ~ModeScope() { ReadingSettings::Force(std::nullopt); }
};

struct Rig {
    TestWorld tw;
    Options options;
    // Stores the girl and level before any scene exists, because the level scene picks them up as
    // it starts. Loading is left to Load() so that a test can read the compile counter in between.
    Rig(int girl, int level) {
        Prefs::SetInt("GIRL_TYPE", girl);
        KemoraData::SetLevel(level);
        RegisterScenes(tw.world(), options);
    }
    void Load() {
        tw.world().LoadSceneNow(kLevelScene);
        tw.Frames(1, kFrame);
    }
    World& w() { return tw.world(); }
    // The limit counts world time, not wall time. The predicate is tested before the first step,
    // so one that already holds costs no frame, and once more for the result, so it must bear
    // being called again after it has come true.
    bool StepUntil(const std::function<bool()>& pred, double limit = 200) {
        const double start = w().time().time;
        while (!pred() && w().time().time - start < limit) w().Step(kFrame);
        return pred();
    }
    // Looks by object name only; a match says the button was built, not that it is showing.
    bool HasButton(const std::string& name) {
        for (Button* b : w().FindObjectsOfType<Button>(true))
            if (b->gameObject().name == name) return true;
        return false;
    }
};

TEST(LevelStart, EachStartCompilesItsLevelOnceForTheGirlPlayed) {
    ModeScope fast(ReadingMode::Fast);
    struct Case {
        int girl, level;
    } cases[] = {{1, 0}, {3, 0}, {2, 12}};
    for (const Case& c : cases) {
        Rig r(c.girl, c.level);
        // The counter runs on across cases, so only differences from a reading taken just before
        // the load mean anything.
        const long before = LevelCompileCount();
        r.Load();
        EXPECT_EQ(LevelCompileCount() - before, 1) << "girl " << c.girl << " level " << c.level << ": the scene and its start";
        // The closing space ends the number: "for girl 1 " can't match a line about girl 12.
        const std::string stage = "STAGE: level " + std::to_string(c.level) + " for girl " + std::to_string(c.girl) + " ";
        EXPECT_TRUE(r.tw.LoggedContaining(stage)) << stage;
        // Played through, the next level's start compiles that one once more.
        ASSERT_TRUE(r.StepUntil([] { return GameManager::instance->canClick(); })) << c.level;
        UImanager& ui = *UImanager::instance;
        ASSERT_FALSE(ui.question.empty());
        r.tw.Click(*ui.question.front()->GetComponent<Button>()->targetGraphic);
        // Read again after the click, so the difference below covers only what follows the answer:
        // for level 12, the start of level 13.
        const long answered = LevelCompileCount();
        ASSERT_TRUE(r.StepUntil([&] { return KemoraData::GetLevel() == c.level + 1; })) << c.level;
        // The wait above ends as soon as the stored level changes; these frames let the next
        // level's start run before its compiles are counted.
        r.tw.Frames(2, kFrame);
        EXPECT_EQ(LevelCompileCount() - answered, 1) << "girl " << c.girl << " level " << c.level + 1;
        EXPECT_TRUE(r.tw.LoggedContaining("STAGE: level " + std::to_string(c.level + 1) + " for girl " + std::to_string(c.girl) + " "));
    }
}

TEST(LevelStart, EveryReadingModeSpeaksTheAnswerBackWithTailsAndTheReadingButtons) {
    for (ReadingMode mode : {ReadingMode::Fast, ReadingMode::Auto, ReadingMode::Tap}) {
        SCOPED_TRACE(ReadingSettings::ModeName(mode));
        ModeScope scope(mode);
        Rig r(1, 3);
        r.Load();
        for (const char* button : {"BacklogButton", "RollbackButton"}) EXPECT_TRUE(r.HasButton(button)) << button;
        // Just before the question (tap reading would wait at every line before it).
        PlayableDirector& d = *TimelineEvent::instance->director;
        // Jumps to half a second before the menu marker, so one at 40 s sets the time to 39.5 and
        // the marker is still ahead to fire in normal play.
        for (TrackAsset* t : d.playableAsset->LeafTracks())
            for (const TimelineMarker& m : t->markers)
                if (m.operation == "StopAndShowMenu") d.SetTime(m.time - 0.5);
        ASSERT_TRUE(r.StepUntil([] { return GameManager::instance->canClick(); }));
        UImanager& ui = *UImanager::instance;
        // Two answers are needed because the second one is clicked.
        ASSERT_GE(ui.question.size(), 2u);
        r.tw.Click(*ui.question[1]->GetComponent<Button>()->targetGraphic);
        ASSERT_TRUE(r.StepUntil([&] { return !ui.answerChose.empty(); }, 2)) << "the click chose nothing";
        TextEffct* echo = nullptr;
        // Besides answering the wait, this leaves the bubble it found in echo for the checks
        // below. It takes only a bubble flagged getTextOnUi that has finished typing, since a
        // half-typed text would not equal the answer.
        auto echoWhole = [&] {
            for (TextEffct* fx : TextEffct::Enabled())
                if (fx->getTextOnUi && fx->showing() && !fx->typing()) echo = fx;
            return echo != nullptr;
        };
        ASSERT_TRUE(r.StepUntil(echoWhole, 10)) << "the answer is never spoken back";
        EXPECT_EQ(echo->text->text, ui.answerChose);
        EXPECT_EQ(echo->lineText(), ui.answerChose);
        // Two dots of a tail under the bubble, pointing at the man.
        int tails = 0;
        // The tail dots are not under the text's own parent but beside it, so the search starts
        // two levels up.
        Transform* holder = echo->transform().parent()->parent();
        for (Transform* child : holder->children()) tails += child->gameObject().name == "Tail";
        EXPECT_EQ(tails, 2);
        // It stays up long enough to be read, in fast reading too (where nothing holds).
        if (mode == ReadingMode::Fast) {
            // The bubble may be gone after the second has passed, so it is held through a Ref that
            // is tested before being followed.
            Ref<TextEffct> ref(echo);
            r.tw.Step(1.0);
            EXPECT_TRUE(ref && ref->gameObject().activeInHierarchy() && ref->showing()) << "gone within a second";
        } else {
            r.tw.Step(1.0);
            if (mode == ReadingMode::Tap) {
                EXPECT_TRUE(echo->gameObject().activeInHierarchy()) << "tap waits for a tap";
            }
        }
    }
}

TEST(LevelStart, ABubbleIsSizedForTheTextItTypesWithTheNamesPutIn) {
    struct Case {
        const char* speaker;
        const char* term;  // an unknown term reads as itself
        bool screen;
    } cases[] = {{"man", "Hi, {her}!", false},
                 {"girl", "{me}, wait for me!", false},
                 {"PaPa", "{me}, I'm giving you my daughter, {her}. Treat her well.", false},
                 {"girl", "Hi, {me}!", true}};
    // A 2-letter and a 16-letter name: a bubble measured on the raw "{her}", 5 characters, would
    // be too small for the longer one.
    for (const char* name : {"An", "Maximiliana-Rose"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.term + (c.screen ? " (message)" : ""));
            TestWorld tw;
            // Both names are set alike, so the check for the name in the typed text works for
            // {her} and {me} terms.
            KemoraData::SetGetNameGirl(name);
            KemoraData::SetmyName(name);
            World& w = tw.world();
            GameObject* root = w.CreateObject("Stage");
            GameObject* speaker = w.CreateObject(c.speaker, &root->transform());
            GameObject* say = w.CreateObject("say", &speaker->transform(), false);
            BuildSpeechBubble(*say, c.speaker, c.term, c.screen, &root->transform(), 3.0);
            TextEffct* fx = say->GetComponentInChildren<TextEffct>(true);
            ASSERT_TRUE(fx);
            const std::string typed = ResolveNameTokens(Localization::Get(c.term));
            // Without this, a token left unreplaced would let the size checks pass on the wrong
            // text.
            ASSERT_NE(typed.find(name), std::string::npos);
            EXPECT_EQ(fx->text->text, typed);
            const RectTransform* label = fx->text->rectTransform();
            const BubbleFit fit = BubbleFitFor(c.screen, textlook::Scale());
            // Line spacing as a share of the font size: at size 20 a line takes 23.6, so three
            // lines need 70.8 of the label's height, give or take the 1 allowed below.
            const float lineHeight = fit.fontSize * 1.18f;
            // Every part it types fits the label: its lines as wide as the label holds, and no
            // more of them than its height holds.
            for (const std::string& part : SplitForBubbles(typed, fit)) {
                const auto lines = WrapLines(part, fit.fontSize, label->sizeDelta.x);
                EXPECT_LE(static_cast<float>(lines.size()) * lineHeight, label->sizeDelta.y + 1.0f) << part;
                // Wrapping alone doesn't prove the width, so each resulting line is measured too,
                // with half a unit allowed for rounding.
                for (const std::string& l : lines) EXPECT_LE(EstimateTextWidth(l, fit.fontSize), label->sizeDelta.x + 0.5f) << l;
            }
        }
    }
}

}  // namespace
}  // namespace kemora
