// The smaller choice's card and the "will remember that" line.
#include "scenes/level/SmallChoicePanel.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Theme.h"
#include "game/dialogue/NameTokens.h"
#include "game/progress/StoryChoices.h"
#include "game/story/GameManager.h"
#include "game/story/MemoryRun.h"
#include "game/story/Services.h"
#include "scenes/level/LevelStage.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

// The first panel to wake keeps this slot: Awake leaves it alone once it is set.
Ref<SmallChoicePanel> SmallChoicePanel::instance;
Ref<RememberNotice> RememberNotice::instance;
// Finds the stage of a level index. Open and Pick each ask it afresh instead of keeping a stage
// between them; while it is unset, Open only logs a warning.
std::function<LevelStage*(int)> SmallChoicePanel::stageAt;

namespace {
// The number of option buttons built. Open fills no more than there are, so further options in the
// level's data would not be shown.
constexpr int kMostOptions = 4;
constexpr float kOptionH = 64, kOptionGap = 10, kPromptH = 56;

// Zero-based, as StoryChoices takes it; the log in Pick adds one. Without a GameManager it falls
// back to dreamy.
int PlayedGirl() { return static_cast<int>(GameManager::instance ? GameManager::instance->girlType : GirlType::dreamy); }
}  // namespace

void SmallChoicePanel::Awake() {
    if (!instance) instance = this;
}

// Needs both: Pick hides the card and sets level_ back to -1.
bool SmallChoicePanel::isOpen() const { return level_ >= 0 && card && card->activeSelf(); }

// Pauses the level's timeline and fills the card from its data. Everything it needs is checked
// before the pause, so a refused call leaves the timeline as it was. Pick sets it going again
// through RebuildAndGoOn.
void SmallChoicePanel::Open(int level) {
    LevelStage* stage = stageAt ? stageAt(level) : nullptr;
    const LevelData* data = stage && stage->level ? stage->level.get() : nullptr;
    PlayableDirector* d = stage ? stage->director.get() : nullptr;
    if (!data || !data->choice.present || !d || !card) {
        Log::Warning("CHOICES: level " + std::to_string(level) + " small choice cannot open (no stage or card)");
        return;
    }
    // Must come before Pause: in a memory run no card opens, so no pick would come to resume the
    // timeline.
    if (MemoryRun::active()) {
        Log::Info("CHOICES: level " + std::to_string(level) + " small choice left as it was (a memory run)");
        return;
    }
    const SmallChoiceData& c = data->choice;
    d->Pause();
    level_ = level;
    // Also the upper bound Pick checks its option against.
    count_ = static_cast<int>(std::min<size_t>(c.options.size(), options.size()));
    shownFor_ = 0;
    if (prompt) LocalizedText::Apply(*prompt, c.text);
    // The card grows with the options and sits low, so the scene stays in view above it.
    const float h = kPromptH + static_cast<float>(count_) * (kOptionH + kOptionGap) + 24;
    // Two options give h = 56 + 2 * 74 + 24 = 228.
    if (auto* rt = card->GetComponent<RectTransform>()) rt->sizeDelta = {760, h};
    for (size_t i = 0; i < options.size(); ++i) {
        Button* b = options[i].get();
        if (!b) continue;
        const bool used = static_cast<int>(i) < count_;
        b->gameObject().SetActive(used);
        if (!used) continue;
        // Pick disables the buttons, so each one used has to be enabled again here.
        b->interactable = true;
        if (auto* rt = b->gameObject().GetComponent<RectTransform>())
            rt->anchoredPosition = {0, h * 0.5f - kPromptH - kOptionH * 0.5f - static_cast<float>(i) * (kOptionH + kOptionGap)};
        // With h = 228 the first option sits at 114 - 56 - 32 = 26 and the second 74 lower, at
        // -48.
        if (Text* t = b->gameObject().GetComponentInChildren<Text>(true)) LocalizedText::Apply(*t, c.options[i].text);
    }
    if (prompt)
        if (auto* rt = prompt->gameObject().GetComponent<RectTransform>()) rt->anchoredPosition = {0, h * 0.5f - kPromptH * 0.5f - 6};
    card->SetActive(true);
    Services::PlaySFXUI("SHOW_MENU");
    Log::Info("CHOICES: level " + std::to_string(level) + " small choice opens (" + std::to_string(count_) + " options)");
}

void SmallChoicePanel::Update() {
    // Unscaled time, so the count goes on even when game time is slowed or stopped.
    if (isOpen()) shownFor_ += Time::unscaledDeltaTime();
}

// Closes the card first, then stores the choice, and lets the stage go on last.
void SmallChoicePanel::Pick(int option) {
    if (!clickable() || option < 0 || option >= count_) return;
    // Copied because level_ is cleared below, before the log needs it.
    const int level = level_;
    LevelStage* stage = stageAt ? stageAt(level) : nullptr;
    const LevelData* data = stage && stage->level ? stage->level.get() : nullptr;
    for (auto& b : options)
        if (b) b->interactable = false;
    card->SetActive(false);
    level_ = -1;
    if (!data || option >= static_cast<int>(data->choice.options.size())) return;
    // From here data is set, which means stage is too, so the last call uses it unchecked.
    const ChoiceOption& o = data->choice.options[static_cast<size_t>(option)];
    const int girl = PlayedGirl();
    // c is a local copy: the choice is kept only through Save, which has to run before the stage
    // rebuilds its lines.
    StoryChoices c = StoryChoices::Load(girl);
    ApplySmallChoice(*data, option, c);
    StoryChoices::Save(girl, c);
    std::string flags;
    for (const std::string& f : o.sets) flags += " " + f;
    Log::Info("CHOICES: girl " + std::to_string(girl + 1) + " level " + std::to_string(level) + " small choice " +
              std::to_string(option + 1) + " (" + o.id + "); sets" + (flags.empty() ? " nothing" : flags));
    Services::PlaySFXUI("SHOW_HEAD");
    if (o.remember) RememberNotice::Show();
    // The lines after the choice are chosen again for it; the timeline goes on from here.
    stage->RebuildAndGoOn();
}

void RememberNotice::Awake() {
    if (!instance) instance = this;
}

// Calling it again while the line is up restarts its full time, fade-in included.
void RememberNotice::Show() {
    RememberNotice* n = instance.get();
    if (!n || !n->label || !n->strip) return;
    const std::string term = "UI_Remembers";
    // The Vietnamese line stands in when the current language lacks the term; either text then
    // goes through ResolveNameTokens.
    const std::string text = Localization::Has(term, Localization::currentLanguage()) ? Localization::Get(term) : "{her} sẽ nhớ điều đó.";
    n->label->text = ResolveNameTokens(text);
    n->left_ = kShown;
    n->strip->SetActive(true);
    Log::Info("CHOICES: shown \"" + n->label->text + "\"");
}

void RememberNotice::Update() {
    // Zero or less means nothing is showing.
    if (left_ <= 0) return;
    left_ -= Time::unscaledDeltaTime();
    if (left_ <= 0) {
        if (strip) strip->SetActive(false);
        return;
    }
    // Fades in over its first half second and out over its last.
    const double shown = kShown - left_;
    // The smaller of time shown and time left sets the fade: 0.1 s after Show gives 0.1 / 0.5 =
    // 0.2, and so does 0.1 s before the end.
    const float a = static_cast<float>(std::clamp(std::min(shown, left_) / 0.5, 0.0, 1.0));
    if (label) label->color.a = a;
    // 0.82 is the opacity the strip is built with, so the full fade brings back exactly that.
    if (Image* bg = strip ? strip->GetComponent<Image>() : nullptr) bg->color.a = 0.82f * a;
}

// The components sit on holders that stay active while only the card and the strip are switched on
// and off, so hiding those does not stop Update.
void BuildSmallChoicePanel(World& w, GameObject& root) {
    GameObject* holder = w.CreateObject("SmallChoice", &root.transform());
    holder->AddComponent<RectTransform>()->Stretch();
    auto* panel = holder->AddComponent<SmallChoicePanel>();
    // The height is provisional, as Open sets it by the option count. The pivot at the bottom edge
    // makes the card grow upward.
    Image* card = ui::MakePanel(holder->transform(), {.anchor = {0.5f, 0}, .position = {0, 20}, .size = {760, 240}, .pivot = {0.5f, 0}});
    card->gameObject().name = "Card";
    ui::Portrait(card, {.anchor = {0.5f, 0}, .position = {0, 60}, .size = {660, 360}, .pivot = {0.5f, 0}});
    panel->card = &card->gameObject();
    Text* prompt = ui::MakeLabel(card->transform(), "", {.position = {0, 100}, .size = {700, kPromptH}}, 32, theme::kPrimaryDark);
    prompt->bold = true;
    prompt->followsReading = true;
    prompt->gameObject().name = "Prompt";
    panel->prompt = prompt;
    for (int i = 0; i < kMostOptions; ++i) {
        // The click handler holds a Ref and tests it before use, rather than a bare panel pointer.
        Ref<SmallChoicePanel> self(panel);
        Button* b = ui::MakeButton(card->transform(), "", {.position = {0, 0}, .size = {700, kOptionH}},
                                   [self, i] {
                                       if (self) self->Pick(i);
                                   },
                                   ui::ButtonStyle::Secondary);
        b->gameObject().name = "Option " + std::to_string(i + 1);
        // Added in order, so the button's place in options equals the i it hands to Pick.
        panel->options.emplace_back(b);
    }
    card->gameObject().SetActive(false);

    GameObject* noteHolder = w.CreateObject("RememberNotice", &root.transform());
    noteHolder->AddComponent<RectTransform>()->Stretch();
    auto* notice = noteHolder->AddComponent<RememberNotice>();
    Image* strip = ui::MakePanel(noteHolder->transform(), {.anchor = {0.5f, 0}, .position = {0, 44}, .size = {620, 56}},
                                 theme::Rgb(0x3B1F2B, 0.82f), false);
    strip->gameObject().name = "Strip";
    // The strip and its label take no pointer hits, so the notice does not block what lies under
    // it.
    strip->raycastTarget = false;
    ui::Portrait(strip, {.anchor = {0.5f, 0}, .position = {0, 120}, .size = {600, 56}});
    Text* label = ui::MakeLabel(strip->transform(), "", {.size = {600, 50}}, theme::kMinTextSize, theme::Rgb(0xFFF4E8));
    label->raycastTarget = false;
    label->gameObject().name = "Text";
    notice->strip = &strip->gameObject();
    notice->label = label;
    strip->gameObject().SetActive(false);
}

}  // namespace kemora
