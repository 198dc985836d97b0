// The level's bubbles and texts as a player sees them, in the real levels: a line's bubble sits
// over or beside its speaker's head, inside the view, and hides no face on the stage, at every
// text size; a text size or a language chosen mid-level (through Pause, Settings) reaches the
// bubbles, the question and the runner at once, and going back undoes it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

#include "engine/animation/Animator.h"
#include "engine/animation/Skeleton.h"
#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/dialogue/ReadingPace.h"
#include "game/dialogue/ReadingSettings.h"
#include "game/dialogue/TextEffct.h"
#include "game/minigame/MiniGameManager.h"
#include "game/personal/BtnLanguage.h"
#include "game/personal/Setting.h"
#include "game/dialogue/TextLook.h"
#include "game/progress/KemoraData.h"
#include "game/story/AnswerLevel.h"
#include "game/story/GameManager.h"
#include "game/story/UImanager.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "scenes/level/SmallChoicePanel.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Forces a reading mode for one test and lifts it on the way out, also when an assertion returns
// early. The tests declare it before the rig, so it is in force while the scenes load and is
// lifted after the world is gone.
struct ModeScope {
    explicit ModeScope(ReadingMode m) { ReadingSettings::Force(m); }
    ~ModeScope() { ReadingSettings::Force(std::nullopt); }
};

// From the menu (which makes the settings panel that lives on) into the level.
struct Rig {
    TestWorld tw;
    Options options;
    // The preferences and the level are set before the scenes load, since the tests expect the
    // level to come up already in this text size and language.
    Rig(int level, int textSize = 100) {
        Prefs::SetInt("GIRL_TYPE", 1);
        Prefs::SetInt("TEXT_SIZE", textSize);
        Prefs::SetString("Language", "Vietnamese");  // the player's choice, over the system's
        KemoraData::SetLevel(level);
        RegisterScenes(tw.world(), options);
        tw.world().LoadSceneNow(kMenuScene);
        tw.Frames(2, kFrame);
        tw.world().LoadSceneNow(kLevelScene);
        tw.Frames(1, kFrame);
    }
    // Settings and language are static state that would leak into the next test. This body runs
    // before the members are destroyed, so the world still exists here.
    ~Rig() {
        Setting::instance = nullptr;
        Localization::SetLanguage("Vietnamese");
    }
    World& w() { return tw.world(); }
    // The predicate runs before each step, so it can also do work on every frame. Reaching the
    // limit, counted in world time, ends the wait silently, and the caller has to check afterwards
    // what it waited for.
    void StepUntil(const std::function<bool()>& pred, double limit = 120) {
        const double start = w().time().time;
        while (!pred() && w().time().time - start < limit) w().Step(kFrame);
    }
    Button* Find(const std::string& name) {
        for (Button* b : w().FindObjectsOfType<Button>(false))
            if (b->gameObject().name == name && b->gameObject().activeInHierarchy()) return b;
        return nullptr;
    }
    // The assertion leaves only this helper when the button is missing: the failure is recorded,
    // but the calling test goes on.
    void Press(const std::string& name) {
        Button* b = Find(name);
        ASSERT_TRUE(b) << name;
        tw.Click(*b->targetGraphic);
        tw.Frames(2);
    }
    // Pause, Settings, then what `inSettings` does, and back to the story.
    void ThroughSettings(const std::function<void()>& inSettings) {
        // The first Escape opens the pause panel, which holds the settings button. Leaving takes
        // two more, one for each layer, and the callback must therefore end with the settings
        // still open.
        tw.PressKey(Key::Escape);
        Press("SettingsButton");
        inSettings();
        tw.PressKey(Key::Escape);  // the settings
        tw.PressKey(Key::Escape);  // the pause panel
        tw.Frames(2);
    }
    void ChooseLanguage(const std::string& name) {
        for (BtnLanguage* b : w().FindObjectsOfType<BtnLanguage>(false))
            if (b->gameObject().name == name) {
                tw.Click(*b->GetComponent<Button>()->targetGraphic);
                tw.Frames(2);
                return;
            }
        ADD_FAILURE() << "no language button " << name;
    }
    // The size buttons can be pressed only while their page is active, so the page is opened and
    // given a frame first. The name is built from the number: 150 looks for "Button 150 %".
    void ChooseTextSize(int percent) {
        Setting::instance->OpenSoundPage();
        tw.Frames(1);
        Press("Button " + std::to_string(percent) + " %");
    }
    // Lines whose text goes to the UI are left out, as they have no bubble over a speaker. The
    // list is built anew on each call and is empty while there is no reading pace.
    std::vector<TextEffct*> Showing() {
        ReadingPace* pace = ReadingPace::current();
        std::vector<TextEffct*> out;
        if (pace)
            for (TextEffct* fx : pace->ShowingLines())
                if (!fx->getTextOnUi) out.push_back(fx);
        return out;
    }
};

// With y growing downward, lo is the top left corner and hi the bottom right.
struct Box {
    glm::vec2 lo, hi;
};

// A bubble's rect on the screen (pixels, y down), world or screen canvas.
std::optional<Box> ScreenBox(RectTransform& rt) {
    Canvas* cv = rt.canvas();
    if (!cv) return std::nullopt;
    if (cv->isScreenSpace()) {
        const LayoutRect r = rt.CanvasRect();
        // The corners are sorted by min and max because the conversion may flip the y axis, and
        // the overlap tests rely on lo being below hi in both coordinates.
        const glm::vec2 a = cv->CanvasToScreen({r.x, r.y}), b = cv->CanvasToScreen({r.x + r.width, r.y + r.height});
        return Box{glm::min(a, b), glm::max(a, b)};
    }
    Camera* cam = Camera::main();
    if (!cam) return std::nullopt;
    // Corners 0 and 2 are diagonal opposites, enough for the whole rect as long as the bubble is
    // not rotated on the screen.
    auto k = rt.GetWorldCorners();
    const glm::vec2 a = glm::vec2(cam->WorldToScreenPoint(k[0])), b = glm::vec2(cam->WorldToScreenPoint(k[2]));
    return Box{glm::min(a, b), glm::max(a, b)};
}

// Every face shown on the stage, screen pixels, with the radius in pixels of its eyes and mouth
// (a bubble may rest on the top of a head, never over the face).
std::vector<std::pair<glm::vec2, float>> ScreenFaces(World& w) {
    std::vector<std::pair<glm::vec2, float>> out;
    Camera* cam = Camera::main();
    if (!cam) return out;
    for (Animator* a : w.FindObjectsOfType<Animator>(false)) {
        Transform* head = a->skeleton.Get(HumanBone::Head);
        if (!head || !a->gameObject().activeInHierarchy()) continue;
        // The head bone's first child marks the face, or the bone itself when it has no child.
        Transform* face = head->childCount() > 0 ? head->GetChild(0) : head;
        const glm::vec3 at = face->position();
        const glm::vec2 c = glm::vec2(cam->WorldToScreenPoint(at));
        // The radius is measured by projecting a second point 0.12 units higher, so it grows and
        // shrinks with the zoom: at 120 pixels per unit it is about 14.
        const float r = std::abs(cam->WorldToScreenPoint(at + glm::vec3(0.0f, 0.12f, 0.0f)).y - c.y);
        out.emplace_back(c, r);
    }
    return out;
}

// The checks live inside the wait's predicate, so they run on every frame until the question
// opens, and a bubble that is wrong only for a moment, as during a camera move, is caught too.
TEST(LevelBubbles, EveryLineSitsOnScreenAndHidesNoFace) {
    // The loop sends no taps, so the lines have to advance by themselves for the level to reach
    // its question.
    ModeScope autoMode(ReadingMode::Auto);
    for (int textSize : {100, 150})
        for (int level : {0, 1, 2, 4}) {
            Rig r(level, textSize);
            // Sets merge the repeats of a fault that lasts many frames. A face message carries
            // pixel positions, so a moving overlap can still give several.
            std::set<std::string> seen, bad;
            r.StepUntil(
                [&] {
                    for (TextEffct* fx : r.Showing()) {
                        if (fx->typing()) continue;  // laid out once it shows whole
                        // The text is a child of its bubble, so the rect to measure is the
                        // parent's.
                        auto* bubble = fx->transform().parent()->gameObject().GetComponent<RectTransform>();
                        std::optional<Box> box = bubble ? ScreenBox(*bubble) : std::nullopt;
                        if (!box) continue;
                        seen.insert(fx->term);
                        // One pixel of slack on each side keeps rounding at the edge from counting
                        // as leaving the screen.
                        const glm::vec2 screen(Screen::width(), Screen::height());
                        if (box->lo.x < -1 || box->lo.y < -1 || box->hi.x > screen.x + 1 || box->hi.y > screen.y + 1)
                            bad.insert(fx->term + " leaves the screen");
                        // Each face, the speaker's included, is treated as a square around its
                        // centre. A face at 400,300 with radius 14 starts at y 286, so a bubble
                        // above it that ends at 290 hides it, while one that ends at 280 does not.
                        for (auto& [c, rad] : ScreenFaces(r.w()))
                            if (c.x + rad > box->lo.x && c.x - rad < box->hi.x && c.y + rad > box->lo.y && c.y - rad < box->hi.y)
                                bad.insert(fx->term + " hides a face at " + std::to_string(int(c.x)) + "," + std::to_string(int(c.y)) + " r " + std::to_string(int(rad)) +
                                           " box " + std::to_string(int(box->lo.x)) + "," + std::to_string(int(box->lo.y)) + " " + std::to_string(int(box->hi.x)) + "," + std::to_string(int(box->hi.y)) + " speaker " + fx->speakerName);
                    }
                    // A level's smaller choice is picked as a player would, and the level goes on.
                    if (SmallChoicePanel* p = SmallChoicePanel::instance.get(); p && p->clickable()) p->Pick(0);
                    return UImanager::instance && UImanager::instance->questionUp();
                },
                90);
            // Guards against an empty pass: without two different lines measured, a level that
            // showed no bubbles would find no faults either.
            EXPECT_GE(seen.size(), 2u) << "level " << level << " at " << textSize << " %";
            for (const std::string& b : bad) ADD_FAILURE() << "level " << level << " at " << textSize << " %: " << b;
        }
}

TEST(LevelBubbles, ATextSizeChosenMidLevelReachesTheBubblesAndBackAgain) {
    ModeScope tap(ReadingMode::Tap);
    Rig r(1);
    // Waits for a line that has finished typing, so that the font and the bubble size noted below
    // are those of the full layout.
    r.StepUntil([&] { return !r.Showing().empty() && !r.Showing().front()->typing(); });
    // The wait may have run out, and front() on an empty list is undefined.
    ASSERT_FALSE(r.Showing().empty());
    TextEffct* fx = r.Showing().front();
    RectTransform* bubble = fx->transform().parent()->gameObject().GetComponent<RectTransform>();
    // Font and size are copied as the 100 % baseline, while the line and the bubble are held by
    // pointer, so the same objects are measured after each change.
    const float font = fx->text->fontSize;
    const glm::vec2 size = bubble->sizeDelta;
    r.ThroughSettings([&] { r.ChooseTextSize(150); });
    // From 100 to 150 the font must grow by exactly half, so 20 becomes 30. The bubble's height
    // has only a lower bound, as it need not scale in step with the font.
    EXPECT_FLOAT_EQ(fx->text->fontSize, font * 1.5f);
    EXPECT_GT(bubble->sizeDelta.y, size.y * 1.3f);
    EXPECT_TRUE(fx->showing()) << "the line is still there";
    // The changed size starts the line typing again, so it gets three seconds to finish before its
    // text is compared with the full part.
    r.tw.Step(3.0);
    EXPECT_EQ(fx->text->text, fx->partText()) << "typed again whole";
    r.ThroughSettings([&] { r.ChooseTextSize(100); });
    EXPECT_FLOAT_EQ(fx->text->fontSize, font);
    // Exact equality on purpose: the size must come back to what it was, with no drift left over
    // from scaling up and down.
    EXPECT_EQ(bubble->sizeDelta, size);
}

TEST(LevelBubbles, ALanguageChosenMidLevelRetranslatesEverythingOnScreen) {
    ModeScope fast(ReadingMode::Auto);
    Rig r(1);
    r.StepUntil([&] { return UImanager::instance->questionUp() && GameManager::instance->canClick(); });
    ASSERT_TRUE(GameManager::instance->canClick());
    UImanager& ui = *UImanager::instance;
    // The first answer leads up to the question's record, which holds the term of the title; the
    // title's text sits on the same object.
    AnswerLevel* record = ui.question.front()->GetComponentInParent<AnswerLevel>();
    ASSERT_TRUE(record);
    Text* title = record->GetComponent<Text>();
    Text* answer = ui.question.front()->GetComponentInChildren<Text>(true);
    // The runner's game-over title and replay (built with the level, shown later).
    MiniGameManager* runner = nullptr;  // the story's runner, not shown yet
    // The search takes in inactive objects because the runner is built hidden, and the offline
    // flag tells the story's runner from the other kind.
    for (MiniGameManager* m : r.w().FindObjectsOfType<MiniGameManager>(true))
        if (!m->offline) runner = m;
    ASSERT_TRUE(runner && runner->gameOverPanel);
    Text* tripped = runner->gameOverPanel->transform().Find("Title")->gameObject().GetComponent<Text>();
    Text* replay = runner->gameOverPanel->transform().Find("Replay/Text")->gameObject().GetComponent<Text>();
    // The title's wording is looked up by term in each language's table, so editing a translation
    // does not break the test.
    auto in = [](const std::string& language, const std::string& term) {
        return Localization::Table(language)->at(term);
    };
    // The expected strings are copies, so they stay put while the texts on screen change language.
    struct Want {
        Text* text;
        std::string vi, en;
    } wants[] = {{title, in("Vietnamese", record->detal), in("English", record->detal)},
                 {tripped, "Ối, vấp rồi!", "Oops, you tripped!"},
                 {replay, "Chạy lại", "Run again"}};
    const std::string answerVi = answer->text;
    // The Vietnamese state is checked first; otherwise a text that was in English from the start
    // would pass the next check without having changed.
    for (const Want& x : wants) EXPECT_EQ(x.text->text, x.vi);
    // The runner's two texts are still hidden at this point, so the change has to reach inactive
    // objects as well as visible ones.
    r.ThroughSettings([&] { r.ChooseLanguage("English"); });
    for (const Want& x : wants) EXPECT_EQ(x.text->text, x.en) << x.vi;
    // For the answer it is enough that the words differ from the Vietnamese ones; the later switch
    // back must restore them exactly.
    EXPECT_NE(answer->text, answerVi) << "the answers follow too";
    r.ThroughSettings([&] { r.ChooseLanguage("Vietnamese"); });
    for (const Want& x : wants) EXPECT_EQ(x.text->text, x.vi) << x.en;
    EXPECT_EQ(answer->text, answerVi);
    // In English again, the answer chosen: the man's bubbles that follow name him "Me".
    r.ThroughSettings([&] { r.ChooseLanguage("English"); });
    r.tw.Click(*ui.question.front()->GetComponent<Button>()->targetGraphic);
    Text* name = nullptr;
    // The predicate also stores the name label it finds. The label hangs two levels above the
    // line, beside the bubble's own branch, and frames where the man's line or its label is absent
    // simply go on waiting.
    r.StepUntil([&] {
        for (TextEffct* fx : r.Showing())
            if (!fx->isGirl && fx->speakerName == "Me")
                if (Transform* n = fx->transform().parent()->parent()->Find("Name")) name = n->gameObject().GetComponent<Text>();
        return name != nullptr;
    }, 60);
    ASSERT_TRUE(name) << "a line of the man after the answer";
    // The line's speaker was already matched as "Me", so this checks that the label on screen
    // shows the same name.
    EXPECT_EQ(name->text, "Me");
}

}  // namespace
}  // namespace kemora
