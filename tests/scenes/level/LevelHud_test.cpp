// The level's HUD driven as a player would, in the real level scene: pressing Pause, Continue or
// Log never ends a held line (also a quick click whose press and release come in one frame), the
// Log button opens the backlog by mouse, and Escape opens and closes the pause panel one step at a
// time (a settings panel opened over it closes first).
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/dialogue/ReadingPace.h"
#include "game/dialogue/ReadingSettings.h"
#include "game/dialogue/TextEffct.h"
#include "game/personal/Setting.h"
#include "engine/core/Localization.h"
#include "game/progress/KemoraData.h"
#include "game/progress/StoryChoices.h"
#include "game/story/TimelineEvent.h"
#include "game/story/UImanager.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct ModeScope {
    explicit ModeScope(ReadingMode m) { ReadingSettings::Force(m); }
    ~ModeScope() { ReadingSettings::Force(std::nullopt); }
};

struct HudRig {
    TestWorld tw;
    Options options;
    // From the menu (which makes the settings panel that lives on) into the level.
    HudRig(int girl, int level) {
        Prefs::SetInt("GIRL_TYPE", girl);
        KemoraData::SetLevel(level);
        RegisterScenes(tw.world(), options);
        tw.world().LoadSceneNow(kMenuScene);
        tw.Frames(2, kFrame);
        tw.world().LoadSceneNow(kLevelScene);
        tw.Frames(1, kFrame);
    }
    ~HudRig() { Setting::instance = nullptr; }
    World& w() { return tw.world(); }
    double StepUntil(const std::function<bool()>& pred, double limit = 120) {
        const double start = w().time().time;
        while (!pred() && w().time().time - start < limit) w().Step(kFrame);
        return w().time().time - start;
    }
    Button* Find(const std::string& name) {
        for (Button* b : w().FindObjectsOfType<Button>(false))
            if (b->gameObject().name == name && b->gameObject().activeInHierarchy()) return b;
        return nullptr;
    }
    // A click over two frames (press, then release), or a quick one whose press and release
    // arrive in the same frame.
    void Click(Button& b, bool quick) {
        const glm::vec2 at = EventSystem::ScreenCenterOf(*b.targetGraphic);
        if (!quick) {
            tw.ClickAt(at);
            return;
        }
        w().input().PointerMove(at);
        w().input().PointerDown(at);
        w().input().PointerUp(at);
        w().Step(kFrame);
    }
    TextEffct* HeldLine() {
        ReadingPace* pace = ReadingPace::current();
        if (!pace || !pace->holding()) return nullptr;
        auto lines = pace->ShowingLines();
        return lines.empty() ? nullptr : lines.front();
    }
};

TEST(LevelHud, ButtonPressesNeverEndAHeldLine) {
    ModeScope tap(ReadingMode::Tap);
    struct Case {
        const char* name;
        bool quick;
        std::vector<std::string> presses;  // buttons clicked in turn while the line is held
    } cases[] = {{"pause then continue", false, {"PauseButton", "ContinueButton"}},
                 {"quick pause then quick continue", true, {"PauseButton", "ContinueButton"}},
                 {"log, closed again", false, {"BacklogButton", "BacklogCloseButton"}},
                 {"quick log", true, {"BacklogButton"}}};
    for (const Case& c : cases) {
        HudRig r(1, 1);
        r.StepUntil([&] { return r.HeldLine() != nullptr; });
        TextEffct* line = r.HeldLine();
        ASSERT_TRUE(line) << c.name;
        const double held = TimelineEvent::instance->director->time();
        for (const std::string& name : c.presses) {
            Button* b = r.Find(name);
            ASSERT_TRUE(b) << c.name << ": " << name;
            r.Click(*b, c.quick);
            r.tw.Step(0.5);
        }
        UImanager& ui = *UImanager::instance;
        if (ui.exitPanel->activeSelf()) ui.OnContinue();
        if (ReadingPace::current()->backlogOpen()) r.tw.PressKey(Key::Escape);
        r.tw.Step(1.0);
        EXPECT_EQ(r.HeldLine(), line) << c.name << ": the line is still held";
        EXPECT_FALSE(line->IsRead()) << c.name;
        EXPECT_NEAR(TimelineEvent::instance->director->time(), held, 1e-3) << c.name;
        r.tw.PressKey(Key::Space);  // the player's own tap does end it
        r.tw.Step(0.2);
        EXPECT_TRUE(line->IsRead()) << c.name;
    }
}

TEST(LevelHud, TheLogButtonOpensTheBacklogByMouse) {
    ModeScope autoMode(ReadingMode::Auto);
    for (bool quick : {false, true}) {
        HudRig r(1, 0);
        r.StepUntil([&] { return ReadingPace::current()->backlog().size() >= 1; });
        Button* log = r.Find("BacklogButton");
        ASSERT_TRUE(log);
        Graphic* top = r.tw.events().Raycast(EventSystem::ScreenCenterOf(*log->targetGraphic));
        ASSERT_TRUE(top);
        EXPECT_EQ(top, log->targetGraphic.get()) << top->gameObject().name << " covers the button";
        r.Click(*log, quick);
        r.tw.Frames(2);
        EXPECT_TRUE(ReadingPace::current()->backlogOpen()) << (quick ? "quick click" : "click");
        Transform* panel = r.w().Find("LevelUI")->transform().Find("BacklogPanel");
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->gameObject().activeSelf());
        // Pressing it again (the button sits outside the card) closes, and the story goes on.
        Button* close = r.Find("BacklogCloseButton");
        ASSERT_TRUE(close);
        r.Click(*close, quick);
        r.tw.Frames(2);
        EXPECT_FALSE(ReadingPace::current()->backlogOpen());
        // Opened again, closed by a tap beside the card, and opened once more.
        r.Click(*log, quick);
        r.tw.Frames(2);
        ASSERT_TRUE(ReadingPace::current()->backlogOpen());
        r.tw.ClickAt({20.0f, 700.0f});
        r.tw.Frames(2);
        EXPECT_FALSE(ReadingPace::current()->backlogOpen());
        r.Click(*log, quick);
        r.tw.Frames(2);
        EXPECT_TRUE(ReadingPace::current()->backlogOpen()) << "after a tap beside the card";
    }
}

// The backlog names what the story remembers of her story: the remembered answers (here the
// drink ordered at level 1), not the ones nothing reads, in the language played.
TEST(LevelHud, TheBacklogShowsTheAnswersTheStoryRemembers) {
    ModeScope autoMode(ReadingMode::Auto);
    StoryChoices c;
    c.answers[1] = {1, "peach_tea", Verdict::best, "L01_A2", true};
    c.answers[2] = {0, "L02_A1", Verdict::right, "L02_A1", false};
    HudRig r(1, 3);
    StoryChoices::Save(0, c);
    r.StepUntil([&] { return ReadingPace::current()->backlog().size() >= 1; });
    Button* log = r.Find("BacklogButton");
    ASSERT_TRUE(log);
    r.Click(*log, false);
    r.tw.Frames(2);
    ASSERT_TRUE(ReadingPace::current()->backlogOpen());
    Transform* remembered = nullptr;
    for (Text* t : r.w().FindObjectsOfType<Text>(false))
        if (t->gameObject().name == "BacklogRemembered") remembered = &t->transform();
    ASSERT_TRUE(remembered);
    const std::string shown = remembered->gameObject().GetComponent<Text>()->text;
    EXPECT_NE(shown.find(Localization::Get("UI_Remembered")), std::string::npos) << shown;
    EXPECT_NE(shown.find(Localization::Get("L01_A2")), std::string::npos) << shown;
    EXPECT_EQ(shown.find(Localization::Get("L02_A1")), std::string::npos) << shown;
}

TEST(LevelHud, EscapeOpensAndClosesPauseOneStepAtATime) {
    ModeScope autoMode(ReadingMode::Auto);
    HudRig r(1, 1);
    r.tw.Step(1.0);
    UImanager& ui = *UImanager::instance;
    r.tw.PressKey(Key::Escape);
    EXPECT_TRUE(ui.exitPanel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    r.tw.PressKey(Key::Escape);
    EXPECT_FALSE(ui.exitPanel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(TimelineEvent::instance->director->state(), PlayState::Playing);
    // The settings opened from the pause panel: the first Escape closes them, the second the pause.
    r.tw.PressKey(Key::Escape);
    ASSERT_TRUE(Setting::instance);
    Button* settings = r.Find("SettingsButton");
    ASSERT_TRUE(settings) << "the pause panel has a settings entry";
    r.Click(*settings, false);
    r.tw.Frames(2);
    ASSERT_TRUE(Setting::instance->settingPanel->activeInHierarchy());
    r.tw.PressKey(Key::Escape);
    EXPECT_FALSE(Setting::instance->settingPanel->activeInHierarchy());
    EXPECT_TRUE(ui.exitPanel->activeSelf());
    r.tw.PressKey(Key::Escape);
    EXPECT_FALSE(ui.exitPanel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

// Building a level's lines (the man's spoken answer too, which has no text of its own until the
// answer is chosen) looks up no missing text.
TEST(LevelHud, ALevelLoadsWithoutLookingUpAMissingText) {
    for (ReadingMode mode : {ReadingMode::Auto, ReadingMode::Tap})
        for (int level : {0, 1, 4}) {
            ModeScope m(mode);
            HudRig r(1, level);
            r.tw.Step(0.5);
            EXPECT_FALSE(r.tw.LoggedContaining("LOC: no text for term"))
                << "level " << level << " " << ReadingSettings::ModeName(mode);
        }
}

}  // namespace
}  // namespace kemora
