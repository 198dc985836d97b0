// Reading at the player's pace: a tap hurries the line being typed (whole in the same frame, no
// more talking sounds), a second tap ends the hold; a press on a button never advances; in auto
// a line stays whole for its reading time before its bubble goes, while the timeline's markers
// keep their timeline times; fast reading times the level exactly as with no pace at all;
// skipping stops at the first unseen line and at the question.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/DataDir.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "game/characters/CharacterFactory.h"
#include "engine/animation/Skeleton.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/dialogue/ReadingPace.h"
#include "game/dialogue/ReadingSettings.h"
#include "game/dialogue/SeenLines.h"
#include "game/dialogue/TextEffct.h"
#include "game/progress/KemoraData.h"
#include "game/story/AnswerLevel.h"
#include "game/story/GameManager.h"
#include "game/story/TimelineEvent.h"
#include "game/story/UImanager.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "scenes/level/Bubbles.h"
#include "scenes/level/LevelContent.h"
#include "scenes/level/LevelTimeline.h"
#include "scenes/ui/Widgets.h"
#include "tests/support/SoundRig.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Checks how lines are typed, held, skipped and listed, mostly on two rigs. LineRig puts one
// bubble and a hand-made timeline in an empty world and hooks a ReadingPace to the director;
// LevelRig loads the real level scene with its shipped content. Both advance in fixed steps of
// kFrame until a condition holds, so times are simulated seconds and many tolerances are counted
// in frames. The reading mode is forced before a rig is built and let go after it. The bubble
// placement and echo tests need no rig and call the builders directly.
constexpr double kFrame = 1.0 / 60.0;
const glm::vec2 kEmptySpot{20.0f, 700.0f};  // nothing that takes the pointer is there

// Holds a reading mode in force for as long as it lives, so an ASSERT that leaves a test early
// cannot leak the mode into the next one. It does not remember an earlier forced mode: when an
// inner scope ends, no mode is forced at all, even if an outer scope is still alive.
struct ModeScope {
    explicit ModeScope(ReadingMode m) { ReadingSettings::Force(m); }
    ~ModeScope() { ReadingSettings::Force(std::nullopt); }
};

// One girl's line in a screen-space bubble, switched on by a timeline clip from 0.5 s for
// `clip` seconds, a probe marker at 3 s, and the reading pace over the director.
struct LineRig {
    // Members are built in the order they are declared and destroyed in reverse. The mode must
    // stay first, so that it is in force before the world exists and until the world is gone.
    ModeScope mode;
    TestWorld tw;
    SoundRig sound{tw.world()};
    PlayableDirector* director = nullptr;
    GameObject* say = nullptr;
    // Declared after the world, so it is destroyed first. The input hook keeps a bare pointer to
    // it, so the world must not be stepped once this is reset.
    std::unique_ptr<ReadingPace> pace;
    std::optional<double> probeTimeline, probeWorld;

    LineRig(ReadingMode m, const std::string& line, double clip) : mode(m) {
        World& w = tw.world();
        GameObject* root = w.CreateObject("Level");
        director = w.CreateObject("Director", &root->transform())->AddComponent<PlayableDirector>();
        director->bindingRoot = root;
        say = w.CreateObject("say", &root->transform(), false);
        BuildSpeechBubble(*say, "girl", line, true, &root->transform(), clip);
        auto asset = std::make_shared<TimelineAsset>();
        asset->duration = 30;
        TrackAsset& show = asset->AddTrack(TrackType::Activation, "show");
        show.binding = "say";
        // The clip runs from 0.5 s to 0.5 + clip: with a clip of 1.0 the timeline would switch the
        // bubble off at 1.5 s unless the pace holds it.
        show.clips.push_back({0.5, clip, {}, {}, {}, {}});
        asset->AddTrack(TrackType::Marker, "markers").markers.push_back({3.0, "Probe", {}});
        director->playableAsset = asset;
        // Notes both clocks at the marker. While the pace holds the director, timeline time stands
        // still and world time runs on, so the gap between the two shows how long the story was
        // held.
        director->markerReceiver = [this](const TimelineMarker&) {
            probeTimeline = director->time();
            probeWorld = tw.world().time().time;
        };
        pace = std::make_unique<ReadingPace>(w);
        pace->Hook(*director);
        w.AddHook(FramePhase::Input, [p = pace.get()] { p->Update(); });
        tw.Frames(1);
        director->Play();
    }
    // The bubble is switched off before its clip starts and after it ends, so the search has to
    // include inactive objects.
    TextEffct* fx() { return say->GetComponentInChildren<TextEffct>(true); }
    Text* label() { return fx()->text.get(); }
    double now() { return tw.world().time().time; }
    // Gives up quietly after `limit` seconds of world time. A caller that depends on the condition
    // has to check it again afterwards.
    void StepUntil(const std::function<bool()>& pred, double limit = 30) {
        double start = now();
        while (!pred() && now() - start < limit) tw.world().Step(kFrame);
    }
    void Tap() {  // a press and a release at an empty spot, one frame each
        tw.world().input().PointerDown(kEmptySpot);
        tw.world().Step(kFrame);
        tw.world().input().PointerUp(kEmptySpot);
        tw.world().Step(kFrame);
    }
};

// Gives exactly n characters for n of 1 or more, in words of five letters with a space at every
// sixth place. For 8 it gives "aaaaa az". For 60 the last place, index 59, would have been a
// space, and the closing z takes it. Zero still gives one character.
std::string Units(size_t n) {
    std::string s;
    while (s.size() + 1 < n) s += s.size() % 6 == 5 ? ' ' : 'a';
    return s + 'z';  // a line never ends in a space
}

TEST(Reading, ATapDuringTypingShowsTheWholeLineThatFrameAndTheSoundsStop) {
    LineRig r(ReadingMode::Auto, Units(60), 1.0);
    // Ten characters out of 60 puts the tap well inside the line, after some talking sounds have
    // already played.
    r.StepUntil([&] { return r.fx()->typing() && r.label()->text.size() >= 10; });
    ASSERT_TRUE(r.fx()->typing());
    int talks = r.sound.Count("GERL_TALK");
    EXPECT_GT(talks, 0);
    // Pressed and released by hand instead of through Tap, which would run a second frame before
    // the text could be checked. The press frame alone must complete the line.
    r.tw.world().input().PointerDown(kEmptySpot);
    r.tw.world().Step(kFrame);
    EXPECT_EQ(r.label()->text, Units(60));
    EXPECT_FALSE(r.fx()->typing());
    r.tw.world().input().PointerUp(kEmptySpot);
    // The tap came after 0.5 s, so two more seconds carry the clock past the clip's end at 1.5 s,
    // where the hold begins.
    r.tw.Step(2.0);
    EXPECT_EQ(r.sound.Count("GERL_TALK"), talks);
    // Whole and past its clip's end, the line holds the director until the second tap.
    ASSERT_TRUE(r.pace->holding());
    EXPECT_TRUE(r.say->activeSelf());
    double held = r.director->time();
    r.tw.Step(1.0);
    // Compared exactly: a held director must not creep forward at all.
    EXPECT_DOUBLE_EQ(r.director->time(), held);
    r.Tap();
    r.tw.Step(0.1);
    EXPECT_FALSE(r.pace->holding());
    EXPECT_FALSE(r.say->activeSelf());
    EXPECT_GT(r.director->time(), held);
}

// From the frame a bubble shows, it wears its speaker's colour and never shows its whole line
// before the typing has begun.
TEST(Reading, ANewLineNeverFlashesWholeBeforeItTypes) {
    for (const char* speaker : {"girl", "man"}) {
        ModeScope autoMode(ReadingMode::Auto);
        TestWorld tw;
        World& w = tw.world();
        GameObject* root = w.CreateObject("Level");
        auto* hud = root->AddComponent<Canvas>();
        hud->renderMode = RenderMode::ScreenSpaceOverlay;
        root->AddComponent<RectTransform>()->Stretch();
        GameObject* say = w.CreateObject("say", &root->transform(), false);
        BuildSpeechBubble(*say, speaker, Units(60), true, &root->transform(), 3.0);
        TextEffct* fx = say->GetComponentInChildren<TextEffct>(true);
        Image* bubble = fx->transform().parent()->gameObject().GetComponent<Image>();
        tw.Frames(2);
        say->SetActive(true);
        const glm::vec4 want = std::string(speaker) == "girl" ? glm::vec4(0xE5 / 255.0f, 0x9F / 255.0f, 0xCD / 255.0f, 1.0f)
                                                              : glm::vec4(1.0f);
        bool typed = false;
        for (int frame = 0; frame < 30 && !typed; ++frame) {
            EXPECT_EQ(bubble->color, want) << speaker << " frame " << frame;
            if (!fx->showing()) {
                EXPECT_EQ(fx->text->text, "") << speaker << " frame " << frame << ": shown before typing";
            }
            typed = fx->typing();
            tw.world().Step(kFrame);
        }
        EXPECT_TRUE(typed) << speaker;
        tw.Step(3.0);
        EXPECT_EQ(fx->text->text, Units(60)) << speaker;
    }
}

TEST(Reading, TheTextSpeedSetsHowLongALineTypesAndItsSoundsFollowTheUnits) {
    struct Case {
        TextSpeed speed;
        // For 60 units these times mean 30 units a second when slow, 50 when normal and 80 when
        // fast. The sound count stays at ten for all three, so sounds go with the units typed and
        // not with the seconds spent; a line shown at once makes a single sound.
        double seconds;  // typing time of 60 units after the 0.1 s start
        int sounds;
    } cases[] = {{TextSpeed::Slow, 2.0, 10}, {TextSpeed::Normal, 1.2, 10}, {TextSpeed::Fast, 0.75, 10},
                 {TextSpeed::Instant, 0.0, 1}};
    for (const Case& c : cases) {
        // The clip of 10 s outlasts even the slowest typing, so fast mode cannot take the bubble
        // away before the line is whole.
        LineRig r(ReadingMode::Fast, Units(60), 10.0);
        // The rig has run only one frame and the clip starts at 0.5 s, so the speed is in place
        // before typing begins.
        ReadingSettings::SetSpeed(c.speed);
        r.StepUntil([&] { return r.fx()->showing(); });  // typing starts (and ends, when instant)
        double begin = r.now();
        r.StepUntil([&] { return !r.fx()->typing(); });
        EXPECT_NEAR(r.now() - begin, c.seconds, 2 * kFrame) << static_cast<int>(c.speed);
        EXPECT_EQ(r.sound.Count("GERL_TALK"), c.sounds) << static_cast<int>(c.speed);
    }
}

// Searches depth first by object name, starting with the given object itself. The first match wins
// if a name occurs twice, and null means there was none.
Transform* FindBone(Transform& t, std::string_view name) {
    if (t.gameObject().name == name) return &t;
    for (Transform* c : t.children())
        if (Transform* f = FindBone(*c, name)) return f;
    return nullptr;
}

TEST(Bubbles, AWorldBubbleStaysInsideTheViewAndOffTheSpeakersFace) {
    ModeScope autoMode(ReadingMode::Auto);
    struct Case {
        const char* name;
        float speakerX, camSize;
        const char* line;
        bool beside;  // no room above the head
    } cases[] = {{"room above", 0.0f, 4.0f, "Trời ơi, mưa to quá… Xe buýt vẫn chưa tới.", false},
                 {"near the right edge", 4.6f, 3.0f, "Trời ơi, mưa to quá… Xe buýt vẫn chưa tới.", false},
                 // A closer view shrinks the bubble with it (the same size on screen), so under
                 // this roof it still rests on the hair; closer still, it has to go beside.
                 {"low roof", -2.0f, 1.6f, "Ừ, đi thôi.", false},
                 {"lower roof", 0.0f, 0.7f, "Ừ, đi thôi.", true}};
    for (const Case& c : cases) {
        TestWorld tw;
        World& w = tw.world();
        GameObject* camObj = w.CreateObject("Main Camera");
        camObj->tag = "MainCamera";
        camObj->transform().localPosition = {0.0f, 1.2f, -10.0f};
        Camera* cam = camObj->AddComponent<Camera>();
        cam->orthographicSize = c.camSize;
        GameObject* speaker = BuildCharacter(w, "girl", GirlType::dreamy, nullptr);
        speaker->transform().localPosition = {c.speakerX, 0.0f, 0.0f};
        GameObject* say = w.CreateObject("say", &speaker->transform());
        say->transform().localPosition = {0.0f, 2.3f, 0.0f};  // where the stage puts a line
        BuildSpeechBubble(*say, "girl", c.line, false, nullptr, 2.0);
        tw.Frames(2);
        RectTransform* bubble = say->transform().Find("Holder/Bubble")->gameObject().GetComponent<RectTransform>();
        auto k = bubble->GetWorldCorners();
        glm::vec3 lo = glm::min(k[0], k[2]), hi = glm::max(k[0], k[2]);
        const float halfW = cam->orthographicSize * cam->aspect();
        EXPECT_LE(hi.x, 0.0f + halfW + 1e-3f) << c.name;
        EXPECT_GE(lo.x, 0.0f - halfW - 1e-3f) << c.name;
        EXPECT_LE(hi.y, 1.2f + cam->orthographicSize + 1e-3f) << c.name;
        // The speaker's head (its centre and a little above) is never under the bubble.
        Transform* head = FindBone(speaker->transform(), BoneName(HumanBone::Head));
        ASSERT_TRUE(head) << c.name;
        const glm::vec3 face = head->children().front()->position();
        bool covers = face.x > lo.x && face.x < hi.x && face.y + 0.1f > lo.y && face.y < hi.y;
        EXPECT_FALSE(covers) << c.name << " face " << face.y << " bubble " << lo.y << ".." << hi.y;
        const bool beside = face.x < lo.x || face.x > hi.x;
        EXPECT_EQ(beside, c.beside) << c.name;
    }
}

TEST(Reading, APressOnAButtonNeverAdvances) {
    LineRig r(ReadingMode::Auto, Units(60), 1.0);
    GameObject* hud = r.tw.world().CreateObject("Hud");
    hud->AddComponent<Canvas>()->renderMode = RenderMode::ScreenSpaceOverlay;
    hud->AddComponent<RectTransform>()->Stretch();
    int clicks = 0;
    Button* b = ui::MakeButton(hud->transform(), "B", {.position = {0, 0}, .size = {200, 80}}, [&] { ++clicks; });
    r.tw.Frames(1);
    r.StepUntil([&] { return r.fx()->typing() && r.label()->text.size() >= 10; });
    r.tw.Click(*b->targetGraphic);
    // Proves that the press reached the button, so the unfinished line below is not just the
    // result of a missed click. A tap on an empty spot would have completed the line in its first
    // frame.
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(r.fx()->typing());
    EXPECT_NE(r.label()->text, Units(60));
}

TEST(Reading, EachModeKeepsTheLineAsLongAsItSaysAndMarkersKeepTheirTimelineTimes) {
    struct Case {
        ReadingMode mode;
        double minWhole, maxWhole;  // seconds whole before the bubble goes (tap: tapped after 20 s)
    } cases[] = {{ReadingMode::Auto, 6.75, 6.75 + 2 * kFrame}, {ReadingMode::Tap, 20.0, 20.2}};
    for (const Case& c : cases) {
        LineRig r(c.mode, Units(80), 1.0);
        r.StepUntil([&] { return r.fx()->showing() && !r.fx()->typing(); });
        // Timing starts when typing ends, so the limits in the table do not depend on the text
        // speed.
        double whole = r.now();
        if (c.mode == ReadingMode::Tap) {
            // Twenty seconds is far beyond the 6.75 s after which auto would let go, so a bubble
            // still showing here is waiting for the tap.
            r.tw.Step(20.0);
            EXPECT_TRUE(r.say->activeSelf());
            r.Tap();
        }
        r.StepUntil([&] { return !r.say->activeSelf(); });
        EXPECT_GE(r.now() - whole, c.minWhole) << ReadingSettings::ModeName(c.mode);
        EXPECT_LE(r.now() - whole, c.maxWhole) << ReadingSettings::ModeName(c.mode);
        r.StepUntil([&] { return r.probeTimeline.has_value(); });
        ASSERT_TRUE(r.probeTimeline);
        EXPECT_NEAR(*r.probeTimeline, 3.0, kFrame + 1e-9);       // timeline time as written
        // A loose lower bound with 2 s of slack, because the hold need not begin at the moment the
        // line is whole. The marker must come later than 3 + 6.75 - 2 = 7.75 s on the world's
        // clock in auto, and later than 21 s in tap mode.
        EXPECT_GT(*r.probeWorld, 3.0 + c.minWhole - 2.0);          // while the clock was held
    }
    // Fast: the bubble goes at its clip's end, whole or not, and the probe fires at 3 s.
    LineRig f(ReadingMode::Fast, Units(80), 1.0);
    // The bubble is also off before its clip starts, so without the time condition the wait would
    // end at once.
    f.StepUntil([&] { return !f.say->activeSelf() && f.now() > 0.6; });
    // The clip ends at 0.5 + 1.0 = 1.5 s of timeline time; the extra frame is the one the rig ran
    // before Play.
    EXPECT_NEAR(f.now(), 1.5 + kFrame, 2 * kFrame);
    f.StepUntil([&] { return f.probeTimeline.has_value(); });
    EXPECT_NEAR(*f.probeWorld, 3.0 + kFrame, 2 * kFrame);
}

// The level scene from the shipped levels, girl `girl` at `level`.
struct LevelRig {
    TestWorld tw;
    Options options;
    LevelRig(int girl, int level) {
        Prefs::SetInt("GIRL_TYPE", girl);
        KemoraData::SetLevel(level);
        RegisterScenes(tw.world(), options);
        tw.world().LoadSceneNow(kLevelScene);
        tw.Frames(1, kFrame);
    }
    PlayableDirector& director() { return *TimelineEvent::instance->director; }
    double StepUntil(const std::function<bool()>& pred, double limit = 200) {
        double start = tw.world().time().time;
        while (!pred() && tw.world().time().time - start < limit) tw.world().Step(kFrame);
        return tw.world().time().time - start;
    }
    bool QuestionUp() { return UImanager::instance && UImanager::instance->questionUp(); }
    // Answers right and plays on until the next level is stored; returns the time it took.
    double PlayThrough() {
        double t = StepUntil([&] { return GameManager::instance->canClick(); });
        UImanager& ui = *UImanager::instance;
        for (auto& q : ui.question) {
            Text* text = q->GetComponentInChildren<Text>(true);
            if (!q->GetComponentInParent<AnswerLevel>()->IsRight(*text, GameManager::instance->girlType)) continue;
            tw.Click(*q->GetComponent<Button>()->targetGraphic);
            break;
        }
        int level = KemoraData::GetLevel();
        return t + StepUntil([&] { return KemoraData::GetLevel() == level + 1; });
    }
};

// Reads a level's file by number, padded to two digits: 4 gives levels/level_04.json. Loading
// issues are dropped, so callers must check that the parts they need are there.
LevelData Level(int index) {
    char name[64];
    std::snprintf(name, sizeof name, "levels/level_%02d.json", index);
    LevelData l;
    std::vector<ContentIssue> issues;
    LoadLevelFile(ContentDir::File(name), l, issues);
    return l;
}

TEST(Reading, FastTimesTheLevelExactlyAsWithNoPaceAtAll) {
    ModeScope fast(ReadingMode::Fast);
    auto run = [](bool withPace) {
        LevelRig r(1, 1);
        // Taking the limit off every director before the first step of play leaves the timelines
        // to run without the pace.
        if (!withPace)
            for (auto& d : TimelineEvent::instance->allTimeLine) d->advanceLimit = nullptr;
        double t = r.PlayThrough();
        // The stored prefs are compared as well as the time, so a pace that changed what gets
        // saved would also fail. They are read while the rig is still alive.
        return std::make_pair(t, Prefs::ToJson());
    };
    auto with = run(true);
    auto without = run(false);
    // Exact equality is fair because both runs take the same fixed steps from the same start.
    EXPECT_DOUBLE_EQ(with.first, without.first);
    EXPECT_EQ(with.second, without.second);
}

TEST(Reading, SkippingStopsAtTheFirstUnseenLineAndAtTheQuestion) {
    ModeScope autoMode(ReadingMode::Auto);
    LevelData l = Level(0);
    // These point into the level's script, so the script must not change while they are in use.
    std::vector<const Beat*> lines;
    for (const Beat& b : l.script)
        if (b.kind == BeatKind::say) lines.push_back(&b);
    // The first case uses the line at index 3, so there must be at least four.
    ASSERT_GE(lines.size(), 4u);
    struct Case {
        int unseen;  // index among the opening's lines, -1: every line seen
        std::string stop;
        double at;   // timeline time where the director stops
    } cases[] = {{3, "an unseen line (" + lines[3]->text + ")", lines[3]->at}, {-1, "the question", l.question.at}};
    for (const Case& c : cases) {
        LevelRig r(1, 0);
        // Starts from an empty set so that nothing from an earlier case counts as seen. With
        // unseen at 3, every line but the fourth is marked; -1 matches no index, so all of them
        // are.
        SeenLines::Clear();
        for (size_t i = 0; i < lines.size(); ++i)
            if (static_cast<int>(i) != c.unseen) SeenLines::Mark(0, lines[i]->text);
        ReadingPace::current()->skipToggle = true;
        double took = r.StepUntil([&] { return r.tw.LoggedContaining("READING: skipping stops at "); });
        EXPECT_TRUE(r.tw.Logged("READING: skipping stops at " + c.stop)) << c.stop;
        // Runs on a little after the stop is logged, so a director that kept racing would be well
        // past the expected time.
        r.tw.Frames(2, kFrame);
        // While skipping, one frame covers kSkipSpeed * kFrame of timeline, so the stop may be off
        // by that much.
        EXPECT_NEAR(r.director().time(), c.at, ReadingPace::kSkipSpeed * kFrame) << c.stop;
        EXPECT_LT(took, c.at / 2) << c.stop;  // it did run fast
        // The toggle was switched on and never off by the test, so reaching the stop has to end
        // the skipping.
        EXPECT_FALSE(ReadingPace::current()->skipping());
        if (c.unseen < 0) {
            r.StepUntil([&] { return r.QuestionUp(); }, 2);
            EXPECT_TRUE(r.QuestionUp());
        }
    }
    // The set of seen lines outlives the rigs, so it is emptied for the tests that follow.
    SeenLines::Clear();
}

TEST(Reading, EveryBranchStartsWithTheManSpeakingTheAnswerUnlessTheQuestionSaysOtherwise) {
    ModeScope autoMode(ReadingMode::Auto);
    LevelData l = Level(4);
    ASSERT_TRUE(l.question.present);
    ASSERT_FALSE(l.groups.empty());
    struct Case {
        const char* name;
        EchoData echo;
        bool shown;
        std::optional<double> at, dur;
    } cases[] = {{"default", {}, true, std::nullopt, std::nullopt},
                 {"placed", {true, 30.0, 1.5}, true, 30.0, 1.5},
                 {"left out", {false, std::nullopt, std::nullopt}, false, std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        l.question.echo = c.echo;
        for (auto& [group, beats] : l.groups) {
            std::vector<Beat> out = WithEcho(l, beats);
            ASSERT_EQ(out.size(), beats.size() + (c.shown ? 1 : 0)) << c.name << " " << group;
            if (!c.shown) continue;
            const Beat& e = out.front();
            EXPECT_EQ(e.kind, BeatKind::say);
            EXPECT_EQ(e.target, "man");
            EXPECT_EQ(e.state, kEchoState);
            double first = 1e9;
            for (const Beat& b : beats)
                if (b.kind == BeatKind::say) first = std::min(first, b.at);
            if (c.at) {
                EXPECT_DOUBLE_EQ(e.at, *c.at) << c.name;
                EXPECT_DOUBLE_EQ(e.dur, *c.dur) << c.name;
            } else {
                // After the branch restarts (question + 0.1 s), ending where the reaction begins.
                EXPECT_GT(e.at, l.question.at + static_cast<double>(0.1f)) << group;
                EXPECT_NEAR(e.at + e.dur, std::min(first, e.at + 0.4), 1e-9) << group;
            }
        }
    }
    // Fast reading never holds: the echo stays on beside the reaction for a glance, until the
    // man's own next line at the latest.
    ModeScope fast(ReadingMode::Fast);
    l.question.echo = {};
    for (auto& [group, beats] : l.groups) {
        std::vector<Beat> out = WithEcho(l, beats);
        ASSERT_EQ(out.size(), beats.size() + 1) << group;
        const Beat& e = out.front();
        double manNext = 1e9;
        for (const Beat& b : beats)
            if (b.kind == BeatKind::say && b.target == "man" && b.at > e.at) manNext = std::min(manNext, b.at);
        EXPECT_NEAR(e.at + e.dur, std::min(e.at + kFastEchoSeconds, manNext - 0.05), 1e-9) << group;
        EXPECT_GT(e.dur, 1.0) << group << ": long enough to read the answer";
    }
}

TEST(Reading, TheBacklogHoldsTheStoryListsItsLinesAndClosesBeforeEscapePauses) {
    ModeScope autoMode(ReadingMode::Auto);
    LevelRig r(1, 0);
    r.StepUntil([&] { return ReadingPace::current()->backlog().size() >= 2; });
    ASSERT_GE(ReadingPace::current()->backlog().size(), 2u);
    // A reference into the live backlog, used only before the next step, while no new line can be
    // added.
    const auto& first = ReadingPace::current()->backlog().front();
    EXPECT_EQ(first.speaker, KemoraData::GetNames());
    EXPECT_FALSE(first.text.empty());
    GameObject* ui = r.tw.world().Find("LevelUI");
    ASSERT_TRUE(ui);
    Transform* panelT = ui->transform().Find("BacklogPanel");
    ASSERT_TRUE(panelT);
    GameObject* panel = &panelT->gameObject();
    r.tw.PressKey(Key::L);
    EXPECT_TRUE(panel->activeSelf());
    double held = r.director().time();
    r.tw.Step(3.0);
    // Three seconds of world time pass with the panel open, and the timeline must not move at all.
    EXPECT_DOUBLE_EQ(r.director().time(), held);
    r.tw.PressKey(Key::Escape);
    EXPECT_FALSE(panel->activeSelf());
    // One press of Escape must be used up by the backlog: the exit panel stays shut and time keeps
    // its normal scale.
    EXPECT_FALSE(UImanager::instance->exitPanel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    r.tw.Step(0.5);
    EXPECT_GT(r.director().time(), held);
}

}  // namespace
}  // namespace kemora
