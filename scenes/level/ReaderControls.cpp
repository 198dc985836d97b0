// Hide, keys list, rollback and the mid-level resume of a story level.
#include "scenes/level/ReaderControls.h"

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Theme.h"
#include "game/dialogue/ReadingPace.h"
#include "game/dialogue/TextEffct.h"
#include "game/minigame/MiniGameManager.h"
#include "game/progress/KemoraData.h"
#include "game/progress/MainSetup.h"
#include "game/progress/ResumePoint.h"
#include "game/story/GameManager.h"
#include "game/story/MemoryRun.h"
#include "game/story/TimelineEvent.h"
#include "game/story/UImanager.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

namespace {

constexpr double kNoticeSeconds = 2.5;  // real time
constexpr float kRowHeight = 42.0f;

// Gives null for Done and for any result not listed, which StepBack takes as nothing to show on
// screen.
const char* RefusalTerm(ReadingPace::Rollback r) {
    switch (r) {
        case ReadingPace::Rollback::Answered: return "UI_RollbackAnswered";
        case ReadingPace::Rollback::LevelStart: return "UI_RollbackStart";
        case ReadingPace::Rollback::QuestionOpen: return "UI_RollbackQuestion";
        default: return nullptr;
    }
}

// A label whose text is a term and follows a change of language.
Text* TermLabel(Transform& parent, const std::string& term, const ui::Place& place, float size, glm::vec4 color,
                TextAlign align = TextAlign::Center) {
    Text* t = ui::MakeLabel(parent, Localization::Get(term), place, size, color, align);
    LocalizedText::Apply(*t, term);
    return t;
}

// Holds the state behind the reader's controls. Key, mouse and wheel input arrives through Hooked,
// which BuildReaderControls registers as an input hook; Update only looks after the back button
// and the notice's time limit. The references are filled by BuildReaderControls and tested before
// use, so a missing or removed object turns its control off instead of crashing.
class ReaderControls : public Component {
public:
    Ref<GameObject> keys;
    // Stays empty when the level is built without a back button.
    Ref<GameObject> backButton;
    Ref<Text> notice;
    Ref<GameObject> noticeCard;

    // Calling it again while a notice is up replaces the line and restarts its time. The text is
    // set at once as well as bound to its term, so the log line below prints what the reader sees.
    void ShowNotice(const std::string& term) {
        if (!notice || !noticeCard) return;
        notice->text = Localization::Get(term);
        LocalizedText::Apply(*notice.get(), term);
        noticeCard->SetActive(true);
        noticeUntil_ = world().time().realtime + kNoticeSeconds;
        Log::Info("READER: on screen \"" + notice->text + "\"");
    }

    // One press of a rollback control; false when it could go back no further.
    bool StepBack() {
        // Nothing is rolled back while the time scale is 0, and no notice appears either. The
        // button and Page Up ignore the result; the wheel uses it to decide whether its turn has
        // been spent.
        ReadingPace* pace = ReadingPace::current();
        if (!pace || Time::timeScale() <= 0) return false;
        const ReadingPace::Rollback r = pace->RollBack();
        if (r == ReadingPace::Rollback::Done) {
            // A successful step takes down an older refusal at once, since it no longer holds.
            if (noticeCard) noticeCard->SetActive(false);
            return true;
        }
        // A refusal without a term stays silent but still counts as a failed step.
        if (const char* term = RefusalTerm(r)) ShowNotice(term);
        return false;
    }

    // Shared by F1, Escape and the button on the pause card. The list's own close button
    // deactivates the panel directly, so this reads the panel's real state instead of keeping a
    // flag that could drift from it.
    void ToggleKeys() {
        if (!keys) return;
        keys->SetActive(!keys->activeSelf());
        Log::Info(std::string("READER: keys list ") + (keys->activeSelf() ? "open" : "closed"));
    }

    // The input hook, after the event system and the reading pace: hiding and showing again.
    void Hooked() {
        // The tests below run in order of priority, and each state that owns the input returns
        // before the later ones: hidden interface, open keys list, running mini-game, hiding, open
        // backlog, then rollback. Moving a test changes which control wins when two could answer
        // the same press.
        ReadingPace* pace = ReadingPace::current();
        // The hook is called by the world and not as a component update, so an inactive object has
        // to be ruled out here.
        if (!pace || !gameObject().activeInHierarchy()) return;
        InputState& in = world().input();
        if (pace->hidden()) {
            if (in.AnyKeyDown() || in.GetPointerDown() || in.GetSecondaryDown() || in.wheel() != 0) {
                // Uses up all of the frame's input, so the press that brings the interface back
                // does not also advance a line or click a button.
                in.UseFrameInput();
                Show(*pace);
            }
            // Returns even without input: while hidden, no other control here may react.
            return;
        }
        // Tested before the open list is, so the same key both opens and closes it.
        if (in.GetKeyDown(Key::F1)) {
            in.UseKey(Key::F1);
            ToggleKeys();
        }
        if (keys && keys->activeSelf()) {
            if (in.GetKeyDown(Key::Escape)) {  // before the pause panel sees it
                in.UseKey(Key::Escape);
                ToggleKeys();
            }
            // While the list is open, hiding and rollback are out of reach, so nothing changes
            // unseen behind it.
            return;
        }
        TimelineEvent* te = TimelineEvent::instance.get();
        if (te && te->miniGameShowing()) return;  // the runner needs its screen and its keys
        if (in.GetKeyDown(Key::H) || in.GetSecondaryDown()) {
            // The whole frame is used up because either H or the right button may have triggered
            // this.
            in.UseFrameInput();
            Hide(*pace);
            return;
        }
        if (pace->backlogOpen()) return;  // the wheel and the page keys scroll it
        if (in.GetKeyDown(Key::PageUp)) {
            // The key is used up even if the step is refused; the reader then gets the notice
            // instead.
            in.UseKey(Key::PageUp);
            StepBack();
        }
        // The wheel turned up rolls back; where it can go back no further it opens the past
        // lines, as it did before there was a rollback.
        if (in.wheel() > 0 && StepBack()) in.UseWheel();
    }

protected:
    void Update() override {
        // The back button is out of the way while the runner plays (no lines then; its score
        // sits under the HUD).
        const bool running = MiniGameManager::instance && MiniGameManager::instance->gameObject().activeInHierarchy();
        // The two are equal only when the button is in the wrong state: active while the runner
        // plays, or inactive while it does not. SetActive is therefore called on a change and not
        // every frame.
        if (backButton && backButton->activeSelf() == running) backButton->SetActive(!running);
        // A notice shown at 10.0 s has its limit at 12.5 s and goes in the first update at or
        // after that.
        if (noticeCard && noticeCard->activeSelf() && world().time().realtime >= noticeUntil_) noticeCard->SetActive(false);
    }

private:
    // Switches off the canvas components and leaves the objects' active state alone, so panels
    // that were closed stay closed when the interface returns.
    void Hide(ReadingPace& pace) {
        hiddenCanvases_.clear();
        // The screen's canvases (HUD, panels, cards, message bubbles) and the bubbles over the
        // actors; the faces on the characters are part of the scene and stay.
        for (Canvas* c : world().FindObjectsOfType<Canvas>(true))
            if (c->enabled() && (c->isScreenSpace() || c->gameObject().GetComponentInChildren<TextEffct>(true))) {
                // Only canvases that were enabled are switched off and remembered; one that was
                // already disabled must not be turned on by Show.
                c->SetEnabled(false);
                hiddenCanvases_.emplace_back(c);
            }
        // Hooked reads this flag to know that the next input should call Show.
        pace.SetHidden(true);
        Log::Info("READER: interface hidden (" + std::to_string(hiddenCanvases_.size()) + " canvases)");
    }
    // Restores exactly the canvases Hide recorded. One whose reference has become empty in the
    // meantime is skipped.
    void Show(ReadingPace& pace) {
        for (auto& c : hiddenCanvases_)
            if (Canvas* cv = c.get()) cv->SetEnabled(true);
        hiddenCanvases_.clear();
        pace.SetHidden(false);
        Log::Info("READER: interface shown");
    }
    // Filled by Hide and emptied by Show.
    std::vector<Ref<Canvas>> hiddenCanvases_;
    // Real-time moment at which the notice goes; it has no effect until ShowNotice sets it, as the
    // card starts inactive.
    double noticeUntil_ = 0;
};

// Plays a level entered from the store on from its resume point, once its timeline has made its
// first step (the markers at its very start have fired; those on the way do not, as with any
// seek).
class ResumeAtLine : public Component {
protected:
    // Checks every frame until the timeline has a graph, is playing and has moved past 0, then
    // decides once.
    void Update() override {
        if (done_) return;
        GameManager* gm = GameManager::instance.get();
        TimelineEvent* te = TimelineEvent::instance.get();
        PlayableDirector* d = te ? te->director.get() : nullptr;
        if (!gm || !d || !d->hasGraph() || d->state() != PlayState::Playing || d->time() <= 0) return;
        // Set before the tests below, so a level that should not jump now is not moved later in
        // the middle of play.
        done_ = true;
        if (MemoryRun::active()) return;  // a memory plays from its start
        const std::optional<double> at = resume::Point();
        // The stored point belongs to the level the saved progress stands at; when another level
        // is playing, it is ignored.
        if (!at || gm->indexTimeLinelevel != KemoraData::GetLevel()) return;
        // Keeps the target inside the timeline: a stored 130 s in a level of 120 s becomes 120.
        const double t = std::min(*at, d->duration());
        // Only ever jumps forward. With the timeline at 0.02 s, a stored point of 0 leaves it
        // alone.
        if (t <= d->time()) return;
        d->SetTime(t);
        Log::Info("RESUME: level " + std::to_string(gm->indexTimeLinelevel) + " plays on from " + std::to_string(t) + " s");
    }

private:
    bool done_ = false;
};

}  // namespace

// The browser is settled when compiling; other builds ask MainSetup whether they are for a phone.
KeysFor KeysForThisBuild() {
#ifdef __EMSCRIPTEN__
    return KeysFor::Browser;
#else
    return MainSetup::IsPhoneBuild() ? KeysFor::Phone : KeysFor::Desktop;
#endif
}

// Built on the first call and kept for the whole run, so BuildKeysScreen can hold pointers to it.
// The rows appear on screen in this order.
const std::vector<KeyRow>& KeyboardRows() {
    static const std::vector<KeyRow> rows = {
        {"KEYS_Advance", "KEYS_AdvanceDoes"}, {"KEYS_Skip", "KEYS_SkipDoes"},
        {"KEYS_Back", "KEYS_BackDoes"},       {"KEYS_Log", "KEYS_LogDoes"},
        {"KEYS_Hide", "KEYS_HideDoes"},       {"KEYS_Answer", "KEYS_AnswerDoes"},
        {"KEYS_Focus", "KEYS_FocusDoes"},     {"KEYS_Escape", "KEYS_EscapeDoes"},
        {"KEYS_Voice", "KEYS_VoiceDoes"},     {"KEYS_Full", "KEYS_FullDoes"},
        {"KEYS_Shot", "KEYS_ShotDoes"},
        {"KEYS_Help", "KEYS_HelpDoes"},
    };
    return rows;
}

// Gestures that do the same as a key share its action term, so a change to that text shows in both
// lists.
const std::vector<KeyRow>& TouchRows() {
    static const std::vector<KeyRow> rows = {
        {"KEYS_Tap", "KEYS_AdvanceDoes"},   {"KEYS_TwoFingers", "KEYS_HideDoes"},
        {"KEYS_BackButton", "KEYS_BackDoes"}, {"KEYS_LogButton", "KEYS_LogDoes"},
        {"KEYS_SkipButton", "KEYS_SkipDoes"}, {"KEYS_Drag", "KEYS_DragDoes"},
        {"KEYS_PauseButton", "KEYS_EscapeDoes"},
    };
    return rows;
}

// The panel is created inactive and returned for the caller to show. Its labels are bound to
// terms, so it need not be rebuilt when the language changes.
GameObject* BuildKeysScreen(World& w, GameObject& root, KeysFor rowsFor) {
    auto* panel = w.CreateObject("KeysPanel", &root.transform(), false);
    panel->AddComponent<RectTransform>()->Stretch();
    panel->AddComponent<Image>()->color = theme::kScrim;
    struct Column {
        const char* title;
        const std::vector<KeyRow>* rows;
    };
    std::vector<Column> columns;
    // Desktop passes only this test, Phone only the next, and Browser both, which gives it two
    // columns.
    if (rowsFor != KeysFor::Phone) columns.push_back({"KEYS_Keyboard", &KeyboardRows()});
    if (rowsFor != KeysFor::Desktop) columns.push_back({"KEYS_Touch", &TouchRows()});
    // The longest column sets the card's height, so the shorter one simply ends earlier.
    size_t most = 0;
    for (const Column& c : columns) most = std::max(most, c.rows->size());
    // One column fills a wide card; the browser's two share it.
    const float kColumnWidth = columns.size() == 1 ? 960.0f : 600.0f;
    const float keyWidth = kColumnWidth * 0.38f;
    // One column gives 60 + 960 = 1020 units; the browser's two give 60 + 2 * 600 = 1260.
    const float cardW = 60 + kColumnWidth * static_cast<float>(columns.size());
    // Twelve keyboard rows give 190 + 12 * 42 = 694 units. The 190 covers the title and heading
    // above the rows and the close button below them.
    const float cardH = 190 + kRowHeight * static_cast<float>(most);
    Image* card = ui::MakePanel(panel->transform(), {.size = {cardW, cardH}});
    card->gameObject().name = "KeysCard";
    ui::Portrait(card, {.size = {680, std::max(cardH, 60 + (190 + kRowHeight * 18.0f))}});
    Text* title = TermLabel(card->transform(), "KEYS_Title", {.anchor = {0.5f, 1}, .position = {0, -44}, .size = {cardW - 80, 56}},
                            theme::kTitleSize, theme::kPrimaryDark);
    title->bold = true;
    for (size_t c = 0; c < columns.size(); ++c) {
        // The first column starts at 30 and, in the browser, the second at 630.
        const float left = 30 + kColumnWidth * static_cast<float>(c);
        const float uprightTop = -100 - (kRowHeight * 8.5f) * static_cast<float>(c);
        Text* head = TermLabel(card->transform(), columns[c].title,
                               {.anchor = {0, 1}, .position = {left + 10, -100}, .size = {kColumnWidth - 20, 40}, .pivot = {0, 0.5f}},
                               theme::kMinTextSize, theme::kPrimaryDark, TextAlign::Left);
        head->bold = true;
        ui::Portrait(head, {.anchor = {0, 1}, .position = {30, uprightTop}, .size = {620, 40}, .pivot = {0, 0.5f}});
        const auto& rows = *columns[c].rows;
        for (size_t r = 0; r < rows.size(); ++r) {
            // The heading takes the place at -100, hence r + 1: the first row lies at -142 and the
            // twelfth at -604, which leaves 90 units of a 694-unit card below it for the close
            // button.
            const float y = -100 - kRowHeight * static_cast<float>(r + 1);
            const float uy = uprightTop - kRowHeight * static_cast<float>(r + 1);
            Text* k = TermLabel(card->transform(), rows[r].keys,
                                {.anchor = {0, 1}, .position = {left + 10, y}, .size = {keyWidth - 20, kRowHeight}, .pivot = {0, 0.5f}},
                                theme::kMinTextSize, theme::kText, TextAlign::Left);
            k->bold = true;
            // Rows are only 42 units apart, so a long translation must stay on one line and be
            // fitted to its width, or it would run into the next row.
            k->wrap = false;
            k->fit = true;
            k->gameObject().name = std::string("Keys ") + rows[r].keys;
            ui::Portrait(k, {.anchor = {0, 1}, .position = {30, uy}, .size = {240, kRowHeight}, .pivot = {0, 0.5f}});
            Text* a = TermLabel(card->transform(), rows[r].action,
                                {.anchor = {0, 1}, .position = {left + keyWidth, y}, .size = {kColumnWidth - keyWidth - 20, kRowHeight}, .pivot = {0, 0.5f}},
                                theme::kMinTextSize, theme::kText, TextAlign::Left);
            a->wrap = false;
            a->fit = true;
            ui::Portrait(a, {.anchor = {0, 1}, .position = {280, uy}, .size = {380, kRowHeight}, .pivot = {0, 0.5f}});
        }
    }
    // The close button holds a checked reference instead of the raw pointer, so a click after the
    // panel is gone does nothing.
    Ref<GameObject> ref(panel);
    Button* close = ui::MakeButton(card->transform(), Localization::Get("UI_Close"), {.anchor = {0.5f, 0}, .position = {0, 44}, .size = {220, 56}},
                                   [ref] {
                                       if (ref) ref->SetActive(false);
                                   },
                                   ui::ButtonStyle::Secondary);
    close->gameObject().name = "KeysCloseButton";
    if (Text* t = close->gameObject().GetComponentInChildren<Text>()) LocalizedText::Apply(*t, "UI_Close");
    return panel;
}

// Built without an action; BuildReaderControls adds the rollback later, once the component that
// performs it exists. `hudRight` is added to the right-hand anchor, so it is negative for a HUD
// inside the screen: -24 gives -24 - 352 - 12 - 70 = -458, where 70 is half the button's width.
Button* BuildRollbackButton(GameObject& root, float hudRight, float hudTop, float hudSize) {
    // Left of the Log button.
    Button* back = ui::MakeButton(root.transform(), Localization::Get("UI_Back"),
                                  {.anchor = {1, 1}, .position = {hudRight - 352 - 12 - 70, hudTop}, .size = {140, hudSize * 0.8f}}, {},
                                  ui::ButtonStyle::Secondary);
    back->gameObject().name = "RollbackButton";
    // On an upright screen the button moves down by the HUD's height plus a gap of 12 units.
    ui::Portrait(back, {.anchor = {1, 1}, .position = {-24 - 352 - 12 - 70, hudTop - hudSize - 12}, .size = {140, hudSize * 0.8f}});
    if (Text* t = back->gameObject().GetComponentInChildren<Text>()) {
        t->fontSize = theme::kMinTextSize;
        LocalizedText::Apply(*t, "UI_Back");
    }
    return back;
}

// Both `pauseCard` and `backButton` may be null: the matching button is then left out, while the
// keyboard and wheel controls still work.
void BuildReaderControls(World& w, GameObject& root, GameObject* pauseCard, Button* backButton) {
    Transform& r = root.transform();
    auto* controls = w.CreateObject("ReaderControls", &r)->AddComponent<ReaderControls>();
    // The button actions and the input hook outlive this call, so they share this reference and
    // check it before use.
    Ref<ReaderControls> ref(controls);
    if (backButton) {
        controls->backButton = &backButton->gameObject();
        backButton->onClick.AddListener([ref] {
            if (ref) ref->StepBack();
        });
    }
    // The notice line, low in the middle.
    Image* card = ui::MakePanel(r, {.anchor = {0.5f, 0}, .position = {0, 150}, .size = {760, 70}});
    card->gameObject().name = "ReaderNotice";
    // The notice lies over the scene for a while and must not catch presses meant for what is
    // under it.
    card->raycastTarget = false;
    ui::Portrait(card, {.anchor = {0.5f, 0}, .position = {0, 330}, .size = {660, 90}});
    Text* line = ui::MakeLabel(card->transform(), "", {.size = {720, 60}}, theme::kMinTextSize, theme::kPrimaryDark);
    ui::Portrait(line, {.size = {620, 80}});
    controls->notice = line;
    controls->noticeCard = &card->gameObject();
    card->gameObject().SetActive(false);
    // The keys list and its "?" on the pause card.
    GameObject* keys = BuildKeysScreen(w, root, KeysForThisBuild());
    // Handed to the component so that F1, Escape and the help button all switch the same panel.
    controls->keys = keys;
    if (pauseCard) {
        // Low in the card's corner, clear of its title and its buttons.
        Button* help = ui::MakeButton(pauseCard->transform(), "?", {.anchor = {1, 0}, .position = {-46, 46}, .size = {60, 60}},
                                      [ref] {
                                          if (ref) ref->ToggleKeys();
                                      },
                                      ui::ButtonStyle::Secondary);
        help->gameObject().name = "KeysButton";
    }
    w.CreateObject("ResumeAtLine", &r)->AddComponent<ResumeAtLine>();
    auto hook = std::make_shared<int>(0);
    *hook = w.AddHook(FramePhase::Input, [ref] {
        if (ReaderControls* c = ref.get()) c->Hooked();
    });
}

}  // namespace kemora
