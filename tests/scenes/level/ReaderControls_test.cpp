// The reader's controls in the real level scene, driven as a player would: rolling back lines
// (Page Up, the wheel, the HUD's back button) shows each line again whole with the scene as it
// was at its time, playing on replays without paying or storing anything twice, and no rollback
// goes past the level's start or an answered question (a line on screen says so); hiding the
// interface (H, a right click, a two-finger tap) takes every canvas away and holds the story
// until the next input, which does nothing else; the keys list (F1, "?" on the pause card) in
// both languages; the mid-level resume point, kept and played from, also across kills.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/DataDir.h"
#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/dialogue/ReadingPace.h"
#include "game/dialogue/ReadingSettings.h"
#include "game/dialogue/SeenLines.h"
#include "game/dialogue/TextEffct.h"
#include "game/progress/KemoraData.h"
#include "game/story/AnswerLevel.h"
#include "game/story/GameManager.h"
#include "game/story/TimelineEvent.h"
#include "tests/support/TestImages.h"
#include "game/story/UImanager.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "scenes/level/ReaderControls.h"
#include "tests/support/KillTest.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

constexpr double kFrame = 1.0 / 60.0;
const glm::vec2 kEmptySpot{20.0f, 700.0f};

struct ModeScope {
    explicit ModeScope(ReadingMode m) { ReadingSettings::Force(m); }
    ~ModeScope() { ReadingSettings::Force(std::nullopt); }
};

GameObject* FindAny(World& w, const std::string& name, const char* parent = nullptr) {
    for (auto& o : w.objects()) {
        if (!o || o->destroyed() || o->name != name) continue;
        Transform* p = o->transform().parent();
        if (parent && (!p || p->gameObject().name != parent)) continue;
        return o.get();
    }
    return nullptr;
}

// The scene at a moment: where the man stands and where the camera looks.
struct SceneAt {
    float manX = 0, camX = 0, camY = 0, camSize = 0;
};

// A line's clip: it switches a "say" bubble of the stage on.
bool IsLine(const PlayableDirector::ActivationSpan& s) {
    return s.object->name.rfind("say ", 0) == 0 && s.object->GetComponentInChildren<TextEffct>(true);
}

struct Rig {
    TestWorld tw;
    Options options;
    explicit Rig(int level, bool load = true) {
        SeenLines::Clear();
        Prefs::SetInt("GIRL_TYPE", 1);
        KemoraData::SetLevel(level);
        RegisterScenes(tw.world(), options);
        if (load) Load();
    }
    void Load() {
        tw.world().LoadSceneNow(kLevelScene);
        tw.Frames(1, kFrame);
    }
    World& w() { return tw.world(); }
    PlayableDirector& director() { return *TimelineEvent::instance->director; }
    double now() { return director().time(); }
    double StepUntil(const std::function<bool()>& pred, double limit = 200) {
        const double start = w().time().time;
        while (!pred() && w().time().time - start < limit) w().Step(kFrame);
        return w().time().time - start;
    }
    // The starts of the level's lines before its question, in time order.
    std::vector<double> OpeningLines() {
        std::set<double> starts;
        double question = 1e9;
        for (const TimelineMarker& m : director().LiveMarkers())
            if (m.operation == "StopAndShowMenu") question = std::min(question, m.time);
        for (const auto& s : director().LiveActivations())
            if (s.start < question && IsLine(s)) starts.insert(s.start);
        return {starts.begin(), starts.end()};
    }
    // The line bubble whose clip starts at `start`.
    TextEffct* LineAt(double start) {
        for (const auto& s : director().LiveActivations())
            if (s.start == start && IsLine(s)) return s.object->GetComponentInChildren<TextEffct>(true);
        return nullptr;
    }
    SceneAt Scene() {
        SceneAt s;
        if (GameObject* man = FindAny(w(), "man", "Stage")) s.manX = man->transform().position().x;
        if (Camera* cam = Camera::main()) {
            s.camX = cam->transform().position().x;
            s.camY = cam->transform().position().y;
            s.camSize = cam->orthographicSize;
        }
        return s;
    }
    bool QuestionUp() { return UImanager::instance && UImanager::instance->questionUp(); }
    void Answer(int index) {
        StepUntil([&] { return QuestionUp() && GameManager::instance->canClick(); });
        ASSERT_TRUE(QuestionUp());
        int seen = 0;
        for (auto& q : UImanager::instance->question) {
            if (!q || !q->activeInHierarchy()) continue;
            if (seen++ != index) continue;
            tw.Click(*q->GetComponent<Button>()->targetGraphic);
            return;
        }
        FAIL() << "no answer " << index;
    }
    // The store as JSON without the run's "EFCT" ids.
    nlohmann::json Store() {
        nlohmann::json j = nlohmann::json::parse(Prefs::ToJson());
        for (auto it = j.begin(); it != j.end();)
            it = it.key().rfind("EFCT", 0) == 0 ? j.erase(it) : std::next(it);
        return j;
    }
    std::vector<std::string> Backlog() {
        std::vector<std::string> out;
        for (const auto& e : ReadingPace::current()->backlog()) out.push_back(e.speaker + ": " + e.text);
        return out;
    }
    Button* HudButton(const std::string& name) {
        for (Button* b : w().FindObjectsOfType<Button>(false))
            if (b->gameObject().name == name && b->gameObject().activeInHierarchy()) return b;
        return nullptr;
    }
    GameObject* Notice() { return FindAny(w(), "ReaderNotice"); }
    std::string NoticeText() {
        GameObject* n = Notice();
        Text* t = n ? n->GetComponentInChildren<Text>(true) : nullptr;
        return n && n->activeSelf() && t ? t->text : "";
    }
};

// The scene of a plain run at each opening line's start, the store and the backlog at its end.
struct Reference {
    std::vector<double> lines;
    std::vector<SceneAt> scenes;
    nlohmann::json store;
    std::vector<std::string> backlog;
};

Reference PlainRun(int answer) {
    Reference r;
    Rig rig(1);
    r.lines = rig.OpeningLines();
    for (double s : r.lines) {
        rig.StepUntil([&] { return rig.now() >= s; });
        r.scenes.push_back(rig.Scene());
    }
    rig.Answer(answer);
    rig.StepUntil([&] { return KemoraData::GetLevel() == 2; });
    EXPECT_EQ(KemoraData::GetLevel(), 2);
    r.store = rig.Store();
    r.backlog = rig.Backlog();
    return r;
}

TEST(ReaderControls, RollingBackShowsEachLineAgainAsItWasAndChangesNothingStored) {
    ModeScope autoMode(ReadingMode::Auto);
    const Reference ref = PlainRun(0);
    ASSERT_GE(ref.lines.size(), 5u);

    Rig r(1);
    ASSERT_EQ(r.OpeningLines(), ref.lines);
    // At the first line there is nothing before it in the level.
    r.StepUntil([&] { return r.now() >= ref.lines[0] + 0.3; });
    r.tw.PressKey(Key::PageUp);
    EXPECT_EQ(r.NoticeText(), Localization::Get("UI_RollbackStart"));
    EXPECT_GE(r.now(), ref.lines[0] + 0.3);

    // Three lines back from the fifth, one control each; every line shows again whole, the scene
    // as it was then (the man had walked on and sat since, the camera moved).
    r.StepUntil([&] { return r.now() >= ref.lines[4] + 0.3; });
    const double reached = r.now();
    const SceneAt later = r.Scene();
    struct Step {
        const char* how;
        std::function<void()> press;
    } steps[] = {
        {"Page Up", [&] { r.tw.PressKey(Key::PageUp); }},
        {"wheel up", [&] {
             r.w().input().Wheel(1);
             r.w().Step(kFrame);
         }},
        {"back button", [&] {
             Button* b = r.HudButton("RollbackButton");
             ASSERT_TRUE(b);
             r.tw.Click(*b->targetGraphic);
         }},
    };
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(steps[k].how);
        const size_t line = 3 - k;
        steps[k].press();  // the press's frame seeks, then plays that frame on
        EXPECT_NEAR(r.now(), ref.lines[line], 1.5 * kFrame);
        const SceneAt s = r.Scene();
        EXPECT_NEAR(s.manX, ref.scenes[line].manX, 0.03f);
        EXPECT_NEAR(s.camX, ref.scenes[line].camX, 0.03f);
        EXPECT_NEAR(s.camY, ref.scenes[line].camY, 0.03f);
        EXPECT_NEAR(s.camSize, ref.scenes[line].camSize, 0.03f);
        TextEffct* fx = r.LineAt(ref.lines[line]);
        ASSERT_TRUE(fx);
        r.StepUntil([&] { return fx->showing(); }, 1.0);
        ASSERT_TRUE(fx->showing());
        r.tw.Frames(1, kFrame);
        EXPECT_FALSE(fx->typing()) << "shown again whole";
        EXPECT_EQ(fx->partIndex(), 0u);
        for (TextEffct* other : ReadingPace::current()->ShowingLines()) {
            if (other != fx) {
                EXPECT_NE(other->term, r.LineAt(ref.lines[4])->term) << "the later line is gone";
            }
        }
        EXPECT_FALSE(ReadingPace::current()->backlogOpen()) << "the wheel rolled back, it opened nothing";
    }
    EXPECT_GT(std::abs(later.manX - r.Scene().manX) + std::abs(later.camSize - r.Scene().camSize), 0.2f)
        << "the scene did move back";
    EXPECT_LT(r.now(), reached);

    // Forward again to the question, the same answer; in the branch one line back is fine, the
    // next would cross the answer.
    r.Answer(0);
    double question = 0;
    for (const TimelineMarker& m : r.director().LiveMarkers())
        if (m.operation == "StopAndShowMenu") question = m.time;
    std::set<double> branch;
    r.StepUntil([&] {
        branch.clear();
        for (const auto& s : r.director().LiveActivations())
            if (s.start > question && IsLine(s)) branch.insert(s.start);
        return branch.size() >= 2 && r.now() >= *std::next(branch.begin()) + 0.3;
    });
    ASSERT_GE(branch.size(), 2u);
    r.tw.PressKey(Key::PageUp);
    EXPECT_NEAR(r.now(), *branch.begin(), 1.5 * kFrame);
    EXPECT_EQ(r.NoticeText(), "");
    r.tw.PressKey(Key::PageUp);
    EXPECT_EQ(r.NoticeText(), Localization::Get("UI_RollbackAnswered"));
    EXPECT_TRUE(r.tw.LoggedContaining("READING: rollback refused at ")) << "logged";
    EXPECT_GE(r.now(), *branch.begin());

    r.StepUntil([&] { return KemoraData::GetLevel() == 2; });
    ASSERT_EQ(KemoraData::GetLevel(), 2);
    EXPECT_EQ(r.Store(), ref.store) << "the same progress as without a rollback";
    EXPECT_EQ(r.Backlog(), ref.backlog) << "no line is logged twice";
}

// Each way of hiding, and each kind of input that shows the interface again without doing what
// it would otherwise do.
TEST(ReaderControls, HidingTakesEveryCanvasAwayAndHoldsTheStoryUntilTheNextInput) {
    ModeScope autoMode(ReadingMode::Auto);
    struct Case {
        const char* hide;
        std::function<void(World&)> press;
        const char* show;
        std::function<void(Rig&)> bringBack;
    } cases[] = {
        {"H", [](World& w) { w.input().PressKey(Key::H); }, "Space",
         [](Rig& r) { r.tw.PressKey(Key::Space); }},
        {"right click",
         [](World& w) {
             FrameEvents ev;
             ev.pointers.push_back({PointerPhase::Down, 0, 3, 640, 360});
             ev.pointers.push_back({PointerPhase::Up, 0, 3, 640, 360});
             w.input().Feed(ev);
         },
         "Escape", [](Rig& r) { r.tw.PressKey(Key::Escape); }},
        {"two-finger tap",
         [](World& w) {
             FrameEvents ev;
             ev.pointers.push_back({PointerPhase::Down, 1, 1, 600, 360});
             ev.pointers.push_back({PointerPhase::Down, 2, 1, 700, 360});
             w.input().Feed(ev);
         },
         "a click", [](Rig& r) { r.tw.ClickAt(kEmptySpot); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hide) + ", then " + c.show);
        Rig r(1, false);
        // A photo on the man's face, so a face billboard is drawn (without one nothing floats
        // over a head).
        KemoraData::SetAvatarShow(true);
        testimg::WriteFile(DataDir::File("myAvatar.png"), testimg::Png(testimg::Face(32, 32)));
        r.Load();
        const std::vector<double> lines = r.OpeningLines();
        r.StepUntil([&] { return r.now() >= lines[1] + 0.2; });
        TextEffct* fx = r.LineAt(lines[1]);
        ASSERT_TRUE(fx && fx->showing());
        r.StepUntil([&] { return !fx->typing(); });
        // The screen's canvases and the bubbles go; the faces on the characters are the scene.
        std::vector<Canvas*> before, faces;
        for (Canvas* cv : r.w().FindObjectsOfType<Canvas>(false)) {
            if (!cv->enabled()) continue;
            if (cv->isScreenSpace() || cv->gameObject().GetComponentInChildren<TextEffct>(true)) before.push_back(cv);
            else faces.push_back(cv);
        }
        ASSERT_GE(before.size(), 2u);  // the level UI and the line's bubble at least
        ASSERT_FALSE(faces.empty());
        c.press(r.w());
        r.w().Step(kFrame);
        EXPECT_TRUE(ReadingPace::current()->hidden());
        for (Canvas* cv : before) EXPECT_FALSE(cv->enabled()) << cv->gameObject().name;
        for (Canvas* cv : faces) EXPECT_TRUE(cv->enabled()) << cv->gameObject().name;
        const double held = r.now();
        r.tw.Step(4.0);  // longer than the line's clip
        EXPECT_DOUBLE_EQ(r.now(), held) << "the story holds";
        EXPECT_TRUE(fx->showing());
        const size_t part = fx->partIndex();
        c.bringBack(r);
        EXPECT_FALSE(ReadingPace::current()->hidden());
        for (Canvas* cv : before) EXPECT_TRUE(cv->enabled()) << cv->gameObject().name;
        EXPECT_FALSE(UImanager::instance->exitPanel->activeSelf()) << "it opened no pause";
        EXPECT_FALSE(ReadingPace::current()->backlogOpen());
        EXPECT_TRUE(fx->showing()) << "it did not move the line on";
        EXPECT_EQ(fx->partIndex(), part);
        r.tw.Step(0.5);
        EXPECT_GT(r.now(), held) << "the story goes on once shown";
    }
}

TEST(ReaderControls, TheKeysListOpensByF1AndFromPauseInEitherLanguage) {
    ModeScope autoMode(ReadingMode::Auto);
    TestWorld tables;  // the text tables loaded
    // Every row in both tables, a real text in each, not the term itself.
    for (const char* lang : {"Vietnamese", "English"})
        for (const auto* rows : {&KeyboardRows(), &TouchRows()})
            for (const KeyRow& row : *rows)
                for (const char* term : {row.keys, row.action})
                    EXPECT_TRUE(Localization::Has(term, lang)) << term << " in " << lang;
    struct Case {
        const char* language;
        const char* title;
    } cases[] = {{"Vietnamese", "Phím và cử chỉ"}, {"English", "Keys and gestures"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        Rig r(1, false);
        Localization::SetLanguage(c.language);
        r.Load();
        GameObject* panel = FindAny(r.w(), "KeysPanel");
        ASSERT_TRUE(panel);
        EXPECT_FALSE(panel->activeSelf());
        r.tw.PressKey(Key::F1);
        EXPECT_TRUE(panel->activeSelf());
        bool titled = false;
        for (Text* t : panel->GetComponentsInChildren<Text>(true)) titled = titled || t->text == c.title;
        EXPECT_TRUE(titled);
        // The desktop list: the keys, no touch column.
        EXPECT_TRUE(FindAny(r.w(), "Keys KEYS_Hide"));
        EXPECT_FALSE(FindAny(r.w(), "Keys KEYS_TwoFingers"));
        r.tw.PressKey(Key::Escape);
        EXPECT_FALSE(panel->activeSelf());
        EXPECT_FALSE(UImanager::instance->exitPanel->activeSelf()) << "Escape closed the list only";
        // From the pause card.
        r.tw.PressKey(Key::Escape);
        ASSERT_TRUE(UImanager::instance->exitPanel->activeSelf());
        Button* help = r.HudButton("KeysButton");
        ASSERT_TRUE(help);
        r.tw.Click(*help->targetGraphic);
        EXPECT_TRUE(panel->activeSelf());
        r.tw.PressKey(Key::Escape);
        EXPECT_FALSE(panel->activeSelf());
        EXPECT_TRUE(UImanager::instance->exitPanel->activeSelf()) << "back on the pause card";
    }
    Localization::SetLanguage("Vietnamese");
    // The phone list shows the gestures, the browser's both.
    struct Rows {
        KeysFor build;
        bool keys, touch;
    } builds[] = {{KeysFor::Desktop, true, false}, {KeysFor::Phone, false, true}, {KeysFor::Browser, true, true}};
    for (const Rows& b : builds) {
        TestWorld tw;
        GameObject* root = tw.world().CreateObject("Root");
        BuildKeysScreen(tw.world(), *root, b.build);
        EXPECT_EQ(FindAny(tw.world(), "Keys KEYS_Advance") != nullptr, b.keys);
        EXPECT_EQ(FindAny(tw.world(), "Keys KEYS_Tap") != nullptr, b.touch);
        EXPECT_EQ(FindAny(tw.world(), "Keys KEYS_TwoFingers") != nullptr, b.touch);
    }
}

// Where a level entered from the store starts, by what the store holds.
TEST(ReaderControls, ALevelResumesAtItsStoredLineOnlyFromTheStateItStartedIn) {
    ModeScope autoMode(ReadingMode::Auto);
    std::vector<double> lines;
    {
        Rig probe(1);
        lines = probe.OpeningLines();
    }
    ASSERT_GE(lines.size(), 4u);
    const float at = static_cast<float>(lines[3]);
    struct Case {
        const char* name;
        std::function<void()> store;
        bool resumes;
    } cases[] = {
        {"a point of this level", [&] {
             Prefs::SetFloat("RESUME_AT_1", at);
             Prefs::SetInt("RESUME_LEVEL_1", 1);
             Prefs::SetInt("RESUME_HEARTS_1", 0);
             Prefs::SetInt("RESUME_GAME_1", 0);
         }, true},
        {"an older store without one", [] {}, false},
        {"a point of the level before", [&] {
             Prefs::SetFloat("RESUME_AT_1", at);
             Prefs::SetInt("RESUME_LEVEL_1", 0);
             Prefs::SetInt("RESUME_HEARTS_1", 0);
             Prefs::SetInt("RESUME_GAME_1", 0);
         }, false},
        {"hearts changed since", [&] {
             Prefs::SetFloat("RESUME_AT_1", at);
             Prefs::SetInt("RESUME_LEVEL_1", 1);
             Prefs::SetInt("RESUME_HEARTS_1", 7);
             Prefs::SetInt("RESUME_GAME_1", 0);
         }, false},
        {"a time past the level", [&] {
             Prefs::SetFloat("RESUME_AT_1", 1e9f);
             Prefs::SetInt("RESUME_LEVEL_1", 1);
             Prefs::SetInt("RESUME_HEARTS_1", 0);
             Prefs::SetInt("RESUME_GAME_1", 0);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r(1, false);
        c.store();
        r.Load();
        r.tw.Step(0.5);
        if (c.resumes) {
            EXPECT_TRUE(r.tw.LoggedContaining("RESUME: level 1 plays on from "));
            EXPECT_GE(r.now(), lines[3]);
            EXPECT_LT(r.now(), lines[3] + 1.0);
            TextEffct* fx = r.LineAt(lines[3]);
            ASSERT_TRUE(fx);
            EXPECT_TRUE(fx->showing());
        } else {
            EXPECT_FALSE(r.tw.LoggedContaining("RESUME: "));
            EXPECT_LT(r.now(), 1.0);
        }
    }
    // Playing keeps the point at the start of the last line shown whole.
    Rig r(1);
    r.StepUntil([&] { return r.now() >= lines[2] + 0.1; });
    TextEffct* fx = r.LineAt(lines[2]);
    ASSERT_TRUE(fx);
    r.StepUntil([&] { return fx->showing() && !fx->typing(); });
    EXPECT_FLOAT_EQ(Prefs::GetFloat("RESUME_AT_1", -1), static_cast<float>(lines[1])) << "not before it is whole";
    r.w().Step(kFrame);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("RESUME_AT_1", -1), static_cast<float>(lines[2]));
    EXPECT_EQ(Prefs::GetInt("RESUME_LEVEL_1", -1), 1);
}

// A player closing the game at any moment: the stored point is always the start of a line
// that had been shown whole, and the next start takes the level up there.
TEST(ReaderControls, AKilledGameResumesNeverAheadOfWhatWasShown) {
    ModeScope autoMode(ReadingMode::Auto);
    std::vector<double> lines;
    {
        Rig probe(1);
        lines = probe.OpeningLines();
    }
    ASSERT_GE(lines.size(), 4u);
    Rig r(1, false);
    const std::string store = DataDir::File("prefs.json");
    const std::string shown = DataDir::File("shown_lines.txt");
    Prefs::Save();
    ExpectSavesSurviveKills(
        10,
        [&] {
            ASSERT_TRUE(Prefs::Open(store));
            World& w = r.w();
            // Noted as each line is seen whole, before anything of the frame can store it.
            const int fd = ::open(shown.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            auto noted = std::make_shared<std::set<double>>();
            w.AddHook(FramePhase::Input, [fd, noted] {
                TimelineEvent* te = TimelineEvent::instance.get();
                PlayableDirector* d = te ? te->director.get() : nullptr;
                if (!d) return;
                for (const auto& s : d->LiveActivations()) {
                    TextEffct* fx = IsLine(s) ? s.object->GetComponentInChildren<TextEffct>(true) : nullptr;
                    if (!fx || !fx->showing() || fx->typing() || fx->partIndex() + 1 < fx->partCount()) continue;
                    if (!noted->insert(s.start).second) continue;
                    char b[64];
                    const int n = std::snprintf(b, sizeof b, "%.6f\n", s.start);
                    if (::write(fd, b, static_cast<size_t>(n)) != n) _exit(3);
                }
            });
            r.Load();
            for (;;) w.Step(kFrame);
        },
        [&]() -> int {
            if (!std::filesystem::exists(store)) return -1;
            EXPECT_TRUE(Prefs::Open(store));
            if (!Prefs::HasKey("RESUME_AT_1")) return -1;
            const float at = Prefs::GetFloat("RESUME_AT_1");
            EXPECT_EQ(Prefs::GetInt("RESUME_LEVEL_1"), 1);
            std::ifstream in(shown);
            std::set<float> seen;
            for (double t; in >> t;) seen.insert(static_cast<float>(t));
            EXPECT_TRUE(seen.count(at)) << "the stored point " << at << " was never shown whole";
            const auto it = std::find_if(lines.begin(), lines.end(), [&](double l) { return static_cast<float>(l) == at; });
            EXPECT_NE(it, lines.end()) << at << " is no line's start";
            return static_cast<int>(it - lines.begin());
        },
        42, {300000, 2500000});
}

}  // namespace
}  // namespace kemora
