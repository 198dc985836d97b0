// Reading aloud through the speech layer, as a player hears it: a level 0 run says each line
// (speaker's name first), the question and every answer the keys focus, in the game's
// language; in auto reading a line holds until its words have been said; V turns reading aloud
// on and off and says so.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>

#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/services/Speech.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/dialogue/ReadingPace.h"
#include "game/dialogue/ReadingSettings.h"
#include "game/dialogue/TextEffct.h"
#include "game/personal/SelfVoice.h"
#include "game/progress/KemoraData.h"
#include "game/story/AnswerLevel.h"
#include "game/story/GameManager.h"
#include "game/story/TimelineEvent.h"
#include "game/story/UImanager.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "scenes/level/Bubbles.h"
#include "tests/support/SoundRig.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct ModeScope {
    explicit ModeScope(ReadingMode m) { ReadingSettings::Force(m); }
    ~ModeScope() { ReadingSettings::Force(std::nullopt); }
};

// A recording backend for the test, reading aloud on or off.
struct RecordingScope {
    RecordingSpeech* rec;
    explicit RecordingScope(bool on) {
        auto r = std::make_unique<RecordingSpeech>();
        rec = r.get();
        Speech::SetBackend(std::move(r));
        Speech::SetEnabled(on);
    }
    ~RecordingScope() {
        Speech::SetEnabled(false);
        Speech::SetBackend(nullptr);
    }
};

double StepUntil(TestWorld& tw, const std::function<bool()>& pred, double limit = 300) {
    double start = tw.world().time().time;
    while (!pred() && tw.world().time().time - start < limit) tw.world().Step(kFrame);
    return tw.world().time().time - start;
}

struct Heard {
    std::vector<std::string> lines;  // what the lines said, one per backlog line
    std::string question;
    std::vector<std::string> answers;  // captions shown on the answers
    std::vector<std::string> said;     // everything sent, in order
    std::string language;
};

Heard PlayLevel0(const std::string& language) {
    ModeScope fast(ReadingMode::Fast);
    TestWorld tw;
    RecordingScope voice(true);
    EXPECT_TRUE(Localization::SetLanguage(language));
    Options options;
    Prefs::SetInt("GIRL_TYPE", 1);
    KemoraData::SetLevel(0);
    RegisterScenes(tw.world(), options);
    tw.world().LoadSceneNow(kLevelScene);
    tw.Frames(1, kFrame);
    StepUntil(tw, [] { return GameManager::instance && GameManager::instance->canClick(); });
    Heard h;
    EXPECT_TRUE(GameManager::instance && GameManager::instance->canClick()) << language << ": the question never opened";
    if (!UImanager::instance) return h;
    UImanager& ui = *UImanager::instance;
    // The lines shown, as the backlog kept them, each as reading aloud says it.
    for (const auto& e : ReadingPace::current()->backlog())
        if (!e.answer) h.lines.push_back(Speech::Spoken(e.speaker.empty() ? e.text : e.speaker + ": " + e.text));
    for (auto& r : ui.answerLevels)
        if (r && r->gameObject().activeInHierarchy()) h.question = Speech::Spoken(r->GetComponent<Text>()->text);
    for (auto& q : ui.question)
        if (Text* t = q ? q->GetComponentInChildren<Text>(true) : nullptr) h.answers.push_back(Speech::Spoken(t->text));
    // The keys walk every focusable widget; each says what it is.
    for (int i = 0; i < 40; ++i) tw.PressKey(Key::Tab);
    for (const auto& u : voice.rec->said) {
        if (std::getenv("KEMORA_SHOW_SPEECH")) std::printf("%s: %s\n", u.language.c_str(), u.text.c_str());
        h.said.push_back(u.text);
        if (h.language.empty()) h.language = u.language;
        EXPECT_EQ(u.language, h.language) << u.text;
    }
    Localization::SetLanguage("Vietnamese");
    return h;
}

TEST(SelfVoice, ALevel0RunSaysItsLinesQuestionAndFocusedAnswersInBothLanguages) {
    struct Case {
        std::string language, code;
    } cases[] = {{"Vietnamese", "vi"}, {"English", "en"}};
    std::vector<Heard> runs;
    for (const Case& c : cases) {
        Heard h = PlayLevel0(c.language);
        EXPECT_EQ(h.language, c.code) << c.language;
        ASSERT_GE(h.lines.size(), 3u) << c.language;
        ASSERT_FALSE(h.question.empty()) << c.language;
        ASSERT_EQ(h.answers.size(), 3u) << c.language;
        // The lines first, in the order shown; a line in several bubbles comes in its parts.
        size_t at = 0;
        for (const std::string& line : h.lines) {
            ASSERT_LT(at, h.said.size()) << c.language << ": not said: " << line;
            std::string joined = h.said[at++];
            while (joined.size() < line.size() && at < h.said.size()) joined = Speech::Spoken(joined + " " + h.said[at++]);
            EXPECT_EQ(joined, line) << c.language;
        }
        // Then the question as it opened, then what the keys focused: every answer among it.
        ASSERT_LT(at, h.said.size()) << c.language;
        EXPECT_EQ(h.said[at], h.question) << c.language;
        std::set<std::string> focused(h.said.begin() + long(at) + 1, h.said.end());
        for (const std::string& a : h.answers) EXPECT_TRUE(focused.count(a)) << c.language << ": never said: " << a;
        runs.push_back(h);
    }
    // The English run heard English words, not the Vietnamese ones again.
    EXPECT_NE(runs[0].question, runs[1].question);
    EXPECT_NE(runs[0].answers, runs[1].answers);
}

// One girl's line in a screen-space bubble on a timeline, its clip far shorter than its
// reading time, so the reading pace holds it.
struct LineRig {
    ModeScope mode{ReadingMode::Auto};
    TestWorld tw;
    SoundRig sound{tw.world()};
    PlayableDirector* director = nullptr;
    GameObject* say = nullptr;
    std::unique_ptr<ReadingPace> pace;
    explicit LineRig(const std::string& line) {
        World& w = tw.world();
        GameObject* root = w.CreateObject("Level");
        director = w.CreateObject("Director", &root->transform())->AddComponent<PlayableDirector>();
        director->bindingRoot = root;
        say = w.CreateObject("say", &root->transform(), false);
        BuildSpeechBubble(*say, "girl", line, true, &root->transform(), 1.0);
        auto asset = std::make_shared<TimelineAsset>();
        asset->duration = 60;
        TrackAsset& show = asset->AddTrack(TrackType::Activation, "show");
        show.binding = "say";
        show.clips.push_back({0.5, 1.0, {}, {}, {}, {}});
        director->playableAsset = asset;
        pace = std::make_unique<ReadingPace>(w);
        pace->Hook(*director);
        w.AddHook(FramePhase::Input, [p = pace.get()] { p->Update(); });
        tw.Frames(1);
        director->Play();
    }
    TextEffct* fx() { return say->GetComponentInChildren<TextEffct>(true); }
};

TEST(SelfVoice, InAutoReadingALineHoldsUntilItsWordsHaveBeenSaid) {
    struct Case {
        bool on;
        double speaksFor;  // seconds the synthesiser stays busy after the line is whole
        double minWhole, maxWhole;
    } cases[] = {
        {true, 0.0, 2.0, 12.0},     // said at once: the reading time alone
        {true, 30.0, 30.0, 30.2},   // a long utterance: held past the reading time until it ends
        {false, 30.0, 2.0, 12.0},   // reading aloud off: a busy synthesiser holds nothing
    };
    for (const Case& c : cases) {
        RecordingScope voice(c.on);
        LineRig r("Em đợi anh ở quán cà phê cũ nhé, chỗ có cây bàng lớn trước cửa");
        StepUntil(r.tw, [&] { return r.fx()->showing() && !r.fx()->typing(); }, 30);
        ASSERT_TRUE(r.fx()->showing());
        const double whole = r.tw.world().time().time;
        voice.rec->speaking = c.speaksFor > 0;
        if (c.speaksFor > 0) {
            StepUntil(r.tw, [&] { return !r.say->activeSelf(); }, c.speaksFor);
            voice.rec->speaking = false;
        }
        StepUntil(r.tw, [&] { return !r.say->activeSelf(); }, 60);
        const double held = r.tw.world().time().time - whole;
        EXPECT_FALSE(r.say->activeSelf());
        EXPECT_GE(held, c.minWhole) << "on " << c.on << " busy " << c.speaksFor;
        EXPECT_LE(held, c.maxWhole) << "on " << c.on << " busy " << c.speaksFor;
        if (c.on) {
            ASSERT_FALSE(voice.rec->said.empty());
            const std::string& first = voice.rec->said.front().text;  // the speaker's name, then the line
            EXPECT_GT(first.find(": Em đợi anh ở quán cà phê cũ nhé"), 0u) << first;
            EXPECT_NE(first.find(": Em đợi anh ở quán cà phê cũ nhé"), std::string::npos) << first;
        } else {
            EXPECT_TRUE(voice.rec->said.empty());
        }
    }
}

TEST(SelfVoice, TheVKeyTurnsReadingAloudOnAndOffStoresItAndSaysSo) {
    TestWorld tw;
    RecordingScope voice(false);
    SelfVoice::InstallKey(tw.world());
    struct Step {
        int stored;
        const char* said;
    } steps[] = {{1, "Đọc to: bật"}, {0, "Đọc to: tắt"}, {1, "Đọc to: bật"}};
    for (const Step& s : steps) {
        tw.PressKey(Key::V);
        tw.Frames(1);
        EXPECT_EQ(Prefs::GetInt(SelfVoice::kKey, -1), s.stored);
        EXPECT_EQ(Speech::enabled(), s.stored == 1);
        ASSERT_FALSE(voice.rec->said.empty());
        EXPECT_EQ(voice.rec->said.back().text, s.said);
    }
    // A fresh start finds the stored switch.
    Speech::SetEnabled(false);
    SelfVoice::Restore();
    EXPECT_TRUE(Speech::enabled());
}

}  // namespace
}  // namespace kemora
