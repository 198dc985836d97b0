// The content reload in the level scene (--dev), played from a copy of the content: an edit the
// checker refuses changes nothing that plays (the line, the text tables, the language, the
// camera) and puts the checker's message on screen until a good edit follows; a reload while
// the question waits keeps it waiting at the same time, and the answer then plays the edited
// branch; F5 reloads at once; the player's language stays current after a reload.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/DataDir.h"
#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/dialogue/ReadingSettings.h"
#include "game/dialogue/TextEffct.h"
#include "game/progress/KemoraData.h"
#include "game/story/AnswerLevel.h"
#include "game/story/GameManager.h"
#include "game/story/TimelineEvent.h"
#include "game/story/UImanager.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "scenes/level/LevelStageReload.h"
#include "tests/support/KemoraProcess.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60.0;

std::string Read(const std::string& path) {
    // Binary mode here and in Write keeps the line endings as they are, so a file that is read and
    // written back has the same bytes.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// The file is closed when the statement ends, so a reload started right after this call finds the
// whole text.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc | std::ios::binary) << text; }
nlohmann::json Json(const std::string& path) { return nlohmann::json::parse(Read(path)); }

// Level `level` of girl 1 from a copy of the content, `at` seconds in, fast reading.
struct ReloadRig {
    // shippedContent remembers the folder in use before the override, for the destructor to put
    // back.
    std::string root, content, shippedContent;
    Options options = ParseOptions({"--dev"}).options;  // the scenes keep a reference to it
    std::unique_ptr<TestWorld> tw;
    ReloadRig(int level, double at, const std::string& language = "Vietnamese") {
        shippedContent = ContentDir::Path();
        root = TempDir("level-reload");
        content = root + "/content";
        fs::copy(shippedContent, content, fs::copy_options::recursive);
        // The override comes before the world, the text tables and the scene are made, so they
        // read the copy and the tests can edit its files without touching the shipped ones.
        ContentDir::Override(content);
        tw = std::make_unique<TestWorld>();
        Localization::Load(ContentDir::File("loc"));
        Localization::SetLanguage(language);
        ReadingSettings::Force(ReadingMode::Fast);
        Prefs::SetInt("GIRL_TYPE", 1);
        // The girl and the level are set before the level scene is loaded below.
        KemoraData::SetLevel(level);
        RegisterScenes(tw->world(), options);
        tw->world().LoadSceneNow(kLevelScene);
        tw->Frames(1, kFrame);
        // director() goes through TimelineEvent::instance, so the jump has to wait until the level
        // scene is loaded. One more frame then runs at the new time.
        director().SetTime(at);
        tw->Frames(1, kFrame);
    }
    ~ReloadRig() {
        // The world goes first, while the copied content is still in place. The shipped texts are
        // then loaded again, so a table edited here does not stay behind for the next test, and
        // the copy is deleted last.
        tw.reset();
        ReadingSettings::Force(std::nullopt);
        ContentDir::Override(shippedContent);
        Localization::Load(ContentDir::File("loc"));
        fs::remove_all(root);
    }
    PlayableDirector& director() { return *TimelineEvent::instance->director; }
    std::string file(const std::string& rel) const { return content + "/" + rel; }
    // Steps frames until pred holds, at most `frames`; whether it held.
    bool StepUntil(const std::function<bool()>& pred, int frames = 240) {
        // pred is asked before each step, so a condition that already holds costs no frame. The
        // default of 240 frames is 4 seconds of game time.
        for (int i = 0; i < frames && !pred(); ++i) tw->world().Step(kFrame);
        // Asking once more counts a condition met by the very last step. It also means pred can
        // run again after it has held, so it should change nothing.
        return pred();
    }
    // Whether a reload was taken or refused is read from the log, so these two helpers depend on
    // the wording of those log lines.
    bool Reloaded() { return tw->LoggedContaining("RELOAD: level"); }
    bool Refused() { return tw->LoggedContaining("RELOAD: refused"); }
};

TextEffct* Showing(const std::string& term) {
    // A bubble counts as showing when it carries the term, is active in the scene and already has
    // text. Otherwise the answer is null, so callers wait for it or assert it before using it.
    for (TextEffct* fx : TextEffct::Enabled())
        if (fx->term == term && fx->gameObject().activeInHierarchy() && !fx->lineText().empty()) return fx;
    return nullptr;
}

TEST(LevelReloadTest, ARefusedEditChangesNothingThatPlaysAndShowsTheCheckersMessage) {
    struct Case {
        const char* what;
        const char* file;
        std::function<std::string(const std::string&)> edit;  // the file's text -> the broken text
        std::vector<const char*> message;                     // what the notice must name
    };
    // The cases break the content at different depths: text that does not parse, valid JSON with a
    // value out of bounds, a table with one term gone, and a table of the wrong shape.
    const Case cases[] = {
        {"a level file cut short", "levels/level_00.json",
         [](const std::string& t) { return t.substr(0, t.size() / 2); }, {"level_00.json"}},
        {"a camera beat far off the stage", "levels/level_00.json",
         [](const std::string& t) {
             nlohmann::json l = nlohmann::json::parse(t);
             for (auto& b : l["script"])
                 if (b.contains("camera")) {
                     // One camera beat is spoiled and the loop stops, so the rest of the script
                     // stays as it was and the notice has a single beat to name.
                     b["camera"] = {99999.0, 1.0};
                     break;
                 }
             return l.dump(1);
         },
         {"level_00.json", "script["}},
        {"a line missing from the English table", "loc/en.json",
         [](const std::string& t) {
             nlohmann::json j = nlohmann::json::parse(t);
             // The level is played in Vietnamese here, so this case shows that a gap in a language
             // not on screen is enough to refuse the edit.
             j.erase("L00_S03");
             return j.dump(1);
         },
         {"L00_S03", "en.json"}},
        {"the Vietnamese table not an object of texts", "loc/vi.json", [](const std::string&) { return std::string("[1, 2]"); },
         {"vi.json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own rig, and so a fresh copy of the content and a level started anew
        // shortly before the line L00_S03.
        ReloadRig r(0, 9.3);
        ASSERT_TRUE(r.StepUntil([] { return Showing("L00_S03") != nullptr; }));
        const std::string line = Showing("L00_S03")->lineText();
        // The table is read apart from the bubble, because a bubble could keep its old words even
        // if the table beneath it had changed.
        const std::string looked = Localization::Get("L00_S03");
        const glm::vec3 camera = Camera::main()->transform().localPosition;
        const std::string original = Read(r.file(c.file));
        Write(r.file(c.file), c.edit(original));
        const double before = r.director().time();
        // F5 is not pressed here: the reload has to notice the changed file by itself within the
        // 240 frames.
        ASSERT_TRUE(r.StepUntil([&] { return r.Refused(); }));
        EXPECT_FALSE(r.Reloaded());
        const std::string shown = LevelReload::instance->shownProblem();
        for (const char* part : c.message) EXPECT_NE(shown.find(part), std::string::npos) << shown;
        ASSERT_NE(Showing("L00_S03"), nullptr) << "the same bubble plays on";
        EXPECT_EQ(Showing("L00_S03")->lineText(), line);
        EXPECT_EQ(Localization::Get("L00_S03"), looked) << "the text tables are the last good ones";
        EXPECT_EQ(Localization::currentLanguage(), "Vietnamese");
        EXPECT_EQ(Camera::main()->transform().localPosition, camera);
        EXPECT_GT(r.director().time(), before) << "the level kept playing";
        // The writer mends the file: the content is taken and the message goes.
        Write(r.file(c.file), original);
        // Reloaded() was checked to be false after the refusal, so the log line found now belongs
        // to the mended file.
        ASSERT_TRUE(r.StepUntil([&] { return r.Reloaded(); }));
        EXPECT_EQ(LevelReload::instance->shownProblem(), "");
    }
}

TEST(LevelReloadTest, AReloadAtTheQuestionKeepsItWaitingAndTheAnswerPlaysTheEditedBranch) {
    ReloadRig r(0, 44.0);
    // The level starts at 44 seconds and gets up to 600 frames, 10 seconds of game time, to reach
    // the question.
    ASSERT_TRUE(r.StepUntil([] { return GameManager::instance->canClick(); }, 600));
    const double waitingAt = r.director().time();
    ASSERT_EQ(r.director().state(), PlayState::Paused);
    // The best answer of girl 1 plays "ending1"; its first line is edited, then F5 at once.
    nlohmann::json level = Json(r.file("levels/level_00.json"));
    std::string term;
    for (auto& b : level["groups"]["ending1"])
        if (b.contains("say")) {
            term = b["text"].get<std::string>();
            break;
        }
    // If the group were absent or had no spoken line, the loop would leave term empty and the edit
    // below would go to an empty key.
    ASSERT_FALSE(term.empty());
    nlohmann::json vi = Json(r.file("loc/vi.json"));
    const std::string edited = "Câu trả lời mới: em thích ngắm mưa lắm.";
    vi[term] = edited;
    // The second answer's wording, and its verdict for her: from wrong to right.
    const std::string answerTerm = level["question"]["answers"][1]["text"].get<std::string>();
    const std::string answerText = "Che ô cho em và đứng sát lại gần hơn";
    vi[answerTerm] = answerText;
    Write(r.file("loc/vi.json"), vi.dump(1));
    Text* second = UImanager::instance->question.size() > 1
                       ? UImanager::instance->question[1]->GetComponentInChildren<Text>(true)
                       : nullptr;
    ASSERT_NE(second, nullptr);
    AnswerLevel* record = UImanager::instance->question[1]->GetComponentInParent<AnswerLevel>();
    // The answer has to be wrong before the edit, or finding it right afterwards would prove
    // nothing about the reload.
    ASSERT_FALSE(record->IsRight(*second, GirlType::dreamy));
    level["question"]["answers"][1]["dreamy"] = {{"ending", "ending1"}, {"best", false}};
    // The table and the level are both on disk before F5 is pressed, so one reload has to take the
    // two edits together.
    Write(r.file("levels/level_00.json"), level.dump(1));
    r.tw->PressKey(Key::F5);
    EXPECT_TRUE(r.Reloaded()) << "F5 reloads on its frame, without waiting for the folder to settle";
    EXPECT_EQ(r.director().state(), PlayState::Paused);
    // The time is compared right after the reload and again 30 frames later, so neither a jump
    // during the reload nor a timeline that starts running afterwards goes unnoticed.
    EXPECT_DOUBLE_EQ(r.director().time(), waitingAt);
    r.tw->Frames(30, kFrame);
    EXPECT_DOUBLE_EQ(r.director().time(), waitingAt) << "the question still waits";
    ASSERT_TRUE(UImanager::instance->questionUp());
    EXPECT_EQ(Localization::Get(term), edited);
    // second and record were taken before the reload, so these checks rely on the question's
    // existing objects being updated in place rather than made anew.
    EXPECT_EQ(second->text, answerText) << "the question shows the edited answer";
    EXPECT_TRUE(record->IsRight(*second, GirlType::dreamy)) << "and judges it by the edited verdict";
    EXPECT_EQ(LevelReload::instance->shownProblem(), "");

    UImanager& ui = *UImanager::instance;
    bool clicked = false;
    for (auto& q : ui.question) {
        Text* text = q->GetComponentInChildren<Text>(true);
        // The verdicts are asked after the reload, so the edited second answer counts as right
        // too. The first right one in the question's order is clicked, and the edited answer also
        // leads to "ending1".
        if (!q->GetComponentInParent<AnswerLevel>()->IsRight(*text, GameManager::instance->girlType)) continue;
        r.tw->Click(*q->GetComponent<Button>()->targetGraphic);
        clicked = true;
        break;
    }
    ASSERT_TRUE(clicked);
    // The branch gets up to 900 frames, 15 seconds of game time, to bring up its first spoken
    // line.
    ASSERT_TRUE(r.StepUntil([&] { return Showing(term) != nullptr; }, 900));
    EXPECT_EQ(Showing(term)->lineText(), edited);
}

TEST(LevelReloadTest, TheLanguageOfThePlayerStaysCurrentAfterAReload) {
    // English is chosen instead of the rig's default, Vietnamese, so a reload that fell back to
    // the default language would show up here.
    ReloadRig r(0, 9.3, "English");
    ASSERT_TRUE(r.StepUntil([] { return Showing("L00_S03") != nullptr; }));
    nlohmann::json en = Json(r.file("loc/en.json"));
    en["L00_S03"] = "A new line, written a moment ago.";
    Write(r.file("loc/en.json"), en.dump(1));
    ASSERT_TRUE(r.StepUntil([&] { return r.Reloaded(); }));
    EXPECT_EQ(Localization::currentLanguage(), "English");
    // The bubble is looked for again after the reload, so the test does not depend on the same
    // object still being there.
    ASSERT_TRUE(r.StepUntil([] { return Showing("L00_S03") != nullptr; }));
    EXPECT_EQ(Showing("L00_S03")->lineText(), "A new line, written a moment ago.");
}

}  // namespace
}  // namespace kemora
