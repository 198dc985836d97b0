// The backlog panel as a component over a fixed window of rows (the rows show the entries from
// the scroll position on, so nothing needs clipping).
#include "scenes/level/BacklogPanel.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Localization.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Theme.h"
#include "game/dialogue/ReadingPace.h"
#include "game/minigame/MiniGameManager.h"
#include "game/progress/KemoraData.h"
#include "game/progress/StoryChoices.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

namespace {

constexpr int kRows = 8;
constexpr float kRowHeight = 56.0f;
const glm::vec2 kCard{1000.0f, 660.0f};  // the rows, the remembered answers and the close button

// The text for a term in the current language, or the Vietnamese words `vi` when that language has
// no entry for it.
std::string Caption(const std::string& term, const std::string& vi) {
    return Localization::Has(term, Localization::currentLanguage()) ? Localization::Get(term) : vi;
}

// Sits on an object of its own, apart from the panel it shows and hides, so Update still runs to
// hear the L key and the wheel while the panel is off. BuildReadingHud fills the public fields;
// everything here expects them set.
class BacklogPanel : public Component {
public:
    GameObject* panel = nullptr;
    RectTransform* card = nullptr;
    // names[i] and lines[i] are the two halves of row i. Both must hold kRows labels, since Fill
    // indexes them without a check.
    std::vector<Text*> names, lines;
    Text* empty = nullptr;
    // The HUD's backlog and skip buttons: out of the way while the runner plays (no lines to
    // read then, and its score sits under them).
    std::vector<Ref<GameObject>> hud;

    // The panel's active flag is the only record of being open.
    bool open() const { return panel && panel->activeSelf(); }

    // Does nothing without a current ReadingPace, or when already open, so a second call keeps the
    // scroll position.
    void Open() {
        ReadingPace* pace = ReadingPace::current();
        if (!pace || open()) return;
        // Paired with the false in Close: hide the panel only through Close, or the pace goes on
        // believing the backlog is open.
        pace->SetBacklogOpen(true);
        panel->SetActive(true);
        // The press that opened it (the Log button, outside the card) is not a tap that closes it.
        pressOutside_ = false;
        // When Update itself opened the panel (L or the wheel), this lasts into the next frame,
        // whose input is then ignored.
        justOpened_ = true;
        // With 20 entries this gives 12, showing entries 12 to 19; with 5 it gives 0. The size
        // becomes an int first because an unsigned subtraction would wrap round for a short log.
        scroll_ = std::max(0, static_cast<int>(pace->backlog().size()) - kRows);  // the latest lines
        Fill();
    }
    void Close() {
        if (!open()) return;
        panel->SetActive(false);
        if (ReadingPace* pace = ReadingPace::current()) pace->SetBacklogOpen(false);
    }
    // Moves the window by `by` rows, negative toward older entries, and redraws. The clamp keeps
    // the window inside the log, so callers may pass any large step.
    void Scroll(int by) {
        ReadingPace* pace = ReadingPace::current();
        int most = pace ? std::max(0, static_cast<int>(pace->backlog().size()) - kRows) : 0;
        scroll_ = std::clamp(scroll_ + by, 0, most);
        Fill();
    }

protected:
    void Update() override {
        InputState& in = world().input();
        const bool running = MiniGameManager::instance && MiniGameManager::instance->gameObject().activeInHierarchy();
        // Equal flags mean the wrong state (shown while the runner plays, hidden while it does
        // not), so SetActive is called only on a change.
        for (auto& o : hud)
            if (o && o->activeSelf() == running) o->SetActive(!running);
        if (running) return;
        if (justOpened_) {  // opened this frame: its own click must not count again
            justOpened_ = false;
            return;
        }
        if (!open()) {
            if (in.GetKeyDown(Key::L) || in.wheel() > 0) Open();
            return;
        }
        // One row a frame however far the wheel turned; up goes to older lines.
        if (in.wheel() != 0) Scroll(in.wheel() > 0 ? -1 : 1);
        if (in.GetKeyDown(Key::Escape)) Close();
        if (in.GetKeyDown(Key::Up)) Scroll(-1);
        if (in.GetKeyDown(Key::Down)) Scroll(1);
        if (in.GetKeyDown(Key::PageUp)) Scroll(-kRows);
        if (in.GetKeyDown(Key::PageDown)) Scroll(kRows);
        // A step longer than the log: the clamp in Scroll stops it at the first entry, and End at
        // the last window.
        if (in.GetKeyDown(Key::Home)) Scroll(-100000);
        if (in.GetKeyDown(Key::End)) Scroll(100000);
        // A drag moves the rows with the pointer; a tap outside the card closes.
        if (in.GetPointerDown()) {
            // Both the pointer and the scroll position are noted at the press, so a drag is
            // measured from its start and rounding does not add up over frames.
            dragFrom_ = in.pointerPosition().y;
            dragScroll_ = scroll_;
            pressOutside_ = !OverCard(in.pointerPosition());
        }
        if (in.GetPointer()) {
            float dy = in.pointerPosition().y - dragFrom_;
            // One row per 44.8 units of travel. A dy of 100 gives 2, so a drag begun at scroll 10
            // shows from 8. The cast drops the fraction, so a smaller movement either way is still
            // a tap.
            int rows = static_cast<int>(dy / (kRowHeight * 0.8f));
            if (rows != 0 && dragScroll_ - rows != scroll_) {
                // Scroll adds to the current position, so it is first put back to where the drag
                // began.
                scroll_ = dragScroll_;
                Scroll(-rows);
                // A press that has moved the rows is a drag, and its release must not close the
                // panel.
                pressOutside_ = false;
            }
        }
        // Both the press and the release must fall outside the card.
        if (in.GetPointerUp() && pressOutside_ && !OverCard(in.pointerPosition())) Close();
    }

private:
    // The pointer is in screen coordinates and the card's rect in canvas units, hence the
    // conversion. Without a canvas the answer is false.
    bool OverCard(glm::vec2 screen) const {
        Canvas* cv = card->canvas();
        return cv && card->CanvasRect().Contains(cv->ScreenToCanvas(screen));
    }
    // Writes the whole window anew from scroll_, so it must run after each change of scroll_.
    void Fill() {
        ReadingPace* pace = ReadingPace::current();
        // Both branches yield a temporary vector, which the reference keeps alive to the end of
        // Fill; no pace reads as an empty log.
        const auto& log = pace ? pace->backlog() : std::vector<ReadingPace::LogEntry>{};
        for (int i = 0; i < kRows; ++i) {
            size_t at = static_cast<size_t>(scroll_ + i);
            bool has = at < log.size();
            // Rows are reused, so text and colour are both set each time, also for rows past the
            // log's end. An answer shows the "you chose" caption in place of a speaker.
            names[static_cast<size_t>(i)]->text = has ? (log[at].answer ? Caption("UI_YouChose", "Bạn chọn") : log[at].speaker) : "";
            names[static_cast<size_t>(i)]->color = has && log[at].answer ? theme::kPrimaryDark : theme::kText;
            lines[static_cast<size_t>(i)]->text = has ? log[at].text : "";
            lines[static_cast<size_t>(i)]->color = has && log[at].answer ? theme::kPrimaryDark : theme::kText;
        }
        empty->gameObject().SetActive(log.empty());
        remembered->text = RememberedLine();
    }
    // "The story remembers: <answers>", the remembered answers of her story in level order.
    static std::string RememberedLine() {
        // Loaded at each Fill, so an answer stored since the last one is included.
        const StoryChoices c = StoryChoices::Load(KemoraData::GetGirType());
        std::string list;
        // Answers with no text in the current language are left out rather than shown as a bare
        // term.
        for (const auto& [level, a] : c.answers)
            if (a.remembered && !a.text.empty() && Localization::Has(a.text, Localization::currentLanguage()))
                list += (list.empty() ? "" : " · ") + Localization::Get(a.text);
        return list.empty() ? "" : Caption("UI_Remembered", "Câu chuyện nhớ") + ": " + list;
    }
public:
    Text* remembered = nullptr;
private:
    // Index of the entry in the top row, from 0 to the log's size less kRows, or 0 for a shorter
    // log.
    int scroll_ = 0;
    float dragFrom_ = 0;
    int dragScroll_ = 0;
    bool pressOutside_ = false;
    bool justOpened_ = false;
};

}  // namespace

void BuildReadingHud(World& w, GameObject& root, float hudRight, float hudTop, float hudSize) {
    Transform& r = root.transform();
    // The backlog button is made before the panel component exists, so its click reads this shared
    // slot, filled near the end; while it is empty a click does nothing.
    auto keeperRef = std::make_shared<Ref<BacklogPanel>>();
    // The HUD: the backlog button and the skip toggle, left of the heart counter.
    Button* log = ui::MakeButton(r, Caption("UI_Log", "Nhật ký"), {.anchor = {1, 1}, .position = {hudRight - 180 - 12 - 80, hudTop}, .size = {160, hudSize * 0.8f}},
                                 [keeperRef] { if (BacklogPanel* k = keeperRef->get()) k->Open(); }, ui::ButtonStyle::Secondary);
    log->gameObject().name = "BacklogButton";
    // Upright there is no room beside the hearts: the two sit in a second row under them.
    ui::Portrait(log, {.anchor = {1, 1}, .position = {-24 - 180 - 12 - 80, hudTop - hudSize - 12}, .size = {160, hudSize * 0.8f}});
    log->gameObject().GetComponentInChildren<Text>()->fontSize = theme::kMinTextSize;
    // Centred 90 left of hudRight, half its width. The backlog button's 180 + 12 + 80 is this
    // button's width, a gap and half its own 160.
    Button* skip = ui::MakeButton(r, Caption("UI_SkipRead", "Bỏ qua ▸▸"), {.anchor = {1, 1}, .position = {hudRight - 90, hudTop}, .size = {180, hudSize * 0.8f}},
                                  {}, ui::ButtonStyle::Secondary);
    skip->gameObject().name = "SkipReadToggle";
    ui::Portrait(skip, {.anchor = {1, 1}, .position = {-24 - 90, hudTop - hudSize - 12}, .size = {180, hudSize * 0.8f}});
    skip->gameObject().GetComponentInChildren<Text>()->fontSize = theme::kMinTextSize;
    Ref<Image> skipBg(skip->gameObject().GetComponent<Image>());
    skip->onClick.AddListener([skipBg] {
        ReadingPace* pace = ReadingPace::current();
        if (!pace) return;
        pace->skipToggle = !pace->skipToggle;
        if (skipBg) skipBg->color = pace->skipToggle ? theme::kPrimary : theme::kSecondary;
    });
    // The toggle's colour follows the pace (skipping turns itself off at a stop).
    struct SkipLook : Component {
        Ref<Image> bg;
        void Update() override {
            ReadingPace* pace = ReadingPace::current();
            if (bg && pace) bg->color = pace->skipToggle ? theme::kPrimary : theme::kSecondary;
        }
    };
    skip->gameObject().AddComponent<SkipLook>()->bg = skipBg;
    // Created inactive, so the backlog starts closed.
    auto* panelObj = w.CreateObject("BacklogPanel", &r, false);
    auto* rt = panelObj->AddComponent<RectTransform>();
    rt->Stretch();
    panelObj->AddComponent<Image>()->color = theme::kScrim;
    Image* card = ui::MakePanel(panelObj->transform(), {.size = kCard});
    ui::Portrait(card, {.size = {700, kCard.y}});
    Text* title = ui::MakeLabel(card->transform(), Caption("UI_Backlog", "Lời thoại đã qua"),
                                {.anchor = {0.5f, 1}, .position = {0, -44}, .size = {700, 56}}, theme::kTitleSize, theme::kPrimaryDark);
    ui::Portrait(title, {.anchor = {0.5f, 1}, .position = {0, -44}, .size = {640, 56}});
    title->bold = true;
    auto* keeper = w.CreateObject("Backlog", &r)->AddComponent<BacklogPanel>();
    keeper->panel = panelObj;
    keeper->hud = {&log->gameObject(), &skip->gameObject()};
    keeper->card = card->rectTransform();
    for (int i = 0; i < kRows; ++i) {
        float y = -110.0f - kRowHeight * static_cast<float>(i);
        Text* n = ui::MakeLabel(card->transform(), "", {.anchor = {0, 1}, .position = {40, y}, .size = {220, kRowHeight}, .pivot = {0, 0.5f}},
                                theme::kMinTextSize, theme::kText, TextAlign::Left);
        n->bold = true;
        n->wrap = false;
        ui::Portrait(n, {.anchor = {0, 1}, .position = {30, y}, .size = {180, kRowHeight}, .pivot = {0, 0.5f}});
        Text* l = ui::MakeLabel(card->transform(), "", {.anchor = {0, 1}, .position = {270, y}, .size = {690, kRowHeight}, .pivot = {0, 0.5f}},
                                theme::kMinTextSize, theme::kText, TextAlign::Left);
        ui::Portrait(l, {.anchor = {0, 1}, .position = {220, y}, .size = {450, kRowHeight}, .pivot = {0, 0.5f}});
        keeper->names.push_back(n);
        keeper->lines.push_back(l);
    }
    {
        // Under the rows: what the story remembers of her story (empty until it remembers something).
        const float y = -110.0f - kRowHeight * static_cast<float>(kRows);
        keeper->remembered = ui::MakeLabel(card->transform(), "", {.anchor = {0.5f, 1}, .position = {0, y}, .size = {920, kRowHeight}},
                                           theme::kMinTextSize, theme::kPrimaryDark, TextAlign::Left);
        ui::Portrait(keeper->remembered, {.anchor = {0.5f, 1}, .position = {0, y}, .size = {640, kRowHeight}});
        keeper->remembered->gameObject().name = "BacklogRemembered";
    }
    keeper->empty = ui::MakeLabel(card->transform(), Caption("UI_BacklogEmpty", "Chưa có lời thoại nào."), {.size = {600, 60}},
                                  theme::kBodySize, theme::kTextMuted);
    Ref<BacklogPanel> ref(keeper);
    *keeperRef = ref;
    ui::MakeButton(card->transform(), Caption("UI_Close", "Đóng"), {.anchor = {0.5f, 0}, .position = {0, 42}, .size = {220, 56}},
                   [ref] { if (ref) ref->Close(); }, ui::ButtonStyle::Secondary)
        ->gameObject().name = "BacklogCloseButton";
}

}  // namespace kemora
