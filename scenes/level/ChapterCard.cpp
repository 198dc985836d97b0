// The chapter and "previously" cards: an overlay canvas under the level UI (the fade and the
// counters stay on top), faded by its own clock in scaled time, so the pause holds it too.
#include "scenes/level/ChapterCard.h"

#include <algorithm>

#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/timeline/PlayableDirector.h"
#include "game/dialogue/NameTokens.h"
#include "game/dialogue/ReadingSettings.h"
#include "game/story/TimelineEvent.h"
#include "game/story/UImanager.h"
#include "scenes/level/LevelContent.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

namespace {
constexpr int kCardSorting = 9;       // under the level UI (sorting 10): the fade covers the card
// Update divides by this for both ramps, so it must stay above zero. A card shorter than twice
// this value never gets to full opacity: one of 0.9 s peaks at 0.45 / 0.6 = 0.75.
constexpr float kFade = 0.6f;         // seconds in and out
constexpr float kBannerSeconds = 4.5f;
}  // namespace

Ref<LevelStartCards> LevelStartCards::instance;

void LevelStartCards::Awake() { instance = this; }
// Clears the pointer only while it still names this component; if another one's Awake has taken it
// over since, an unconditional reset would drop the live one.
void LevelStartCards::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

namespace {

size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The lines an opening says before `until`, in their order, as the player would read them.
std::vector<std::string> OpeningLines(const LevelData& level, double until) {
    std::vector<std::pair<double, std::string>> said;
    for (const Beat& b : level.script)
        if (b.kind == BeatKind::say && b.at < until && !b.text.empty()) said.emplace_back(b.at, b.text);
    std::stable_sort(said.begin(), said.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& [at, term] : said) out.push_back(Localization::Get(term));
    return out;
}

}  // namespace

float LevelStartCards::ReadableSeconds(const std::string& title, const std::string& line, float least) {
    // Faded in, held for the game's own reading time of the whole text, faded out.
    const size_t units = CodePoints(title) + CodePoints(line);
    const float read = static_cast<float>(ReadingSettings::ReadingSeconds(units));
    return std::max(least, 2 * kFade + read);
}

void LevelStartCards::OnLevelStart(const LevelData& level, PlayableDirector* director, double startTime) {
    const bool resume = firstStart_;
    firstStart_ = false;
    if (level.chapter.present) {
        const std::string title = Localization::Get(level.chapter.title);
        const std::string recap = Localization::Get(level.chapter.recap);
        const float dur = static_cast<float>(level.chapter.dur);
        const float seconds = ReadableSeconds(title, ResolveNameTokens(recap), dur);
        Log::Info("CHAPTER CARD: level " + std::to_string(level.index) + (resume ? " (resumed)" : " (advanced)") +
                  " for " + std::to_string(seconds) + " s, recap " + level.chapter.recap);
        ChapterCard* card = ChapterCard::Show(world(), title, recap, seconds, false);
        // The opening's lines start `dur` into the level: the story waits until the card has
        // been read and then gives the opening its `dur` under the fading card.
        card->hold = director;
        card->storyUnder = std::min(dur, seconds);
    } else if (!resume && startTime > 0) {
        // Entered past its opening (the advance skips it): the opening's lines become the card,
        // its first sentence the title when it is a short one ("Chapter 1 — Meeting.").
        std::vector<std::string> lines = OpeningLines(level, startTime);
        if (lines.empty()) return;
        std::string title, line;
        const size_t stop = lines.front().find(". ");
        if (stop != std::string::npos && CodePoints(lines.front().substr(0, stop)) <= 32) {
            title = lines.front().substr(0, stop);
            lines.front() = lines.front().substr(stop + 2);
        }
        for (const std::string& l : lines) line += (line.empty() ? "" : " ") + l;
        const float seconds = ReadableSeconds(title, ResolveNameTokens(line), 0);
        Log::Info("CHAPTER CARD: level " + std::to_string(level.index) + " (advanced past its opening) for " +
                  std::to_string(seconds) + " s");
        ChapterCard* card = ChapterCard::Show(world(), title, line, seconds, false);
        card->hold = director;
        card->storyUnder = kFade;
    } else if (resume && level.index > 0 && !level.previously.empty()) {
        Log::Info("PREVIOUSLY CARD: level " + std::to_string(level.index) + ", recap " + level.previously);
        ChapterCard::Show(world(), Localization::Get("UI_Previously"), Localization::Get(level.previously),
                          kBannerSeconds, true);
    }
}

ChapterCard* ChapterCard::Show(World& world, const std::string& title, const std::string& line, float seconds,
                               bool banner) {
    Canvas* canvas = ui::MakeCanvas(world, banner ? "PreviouslyCard" : "ChapterCard", kCardSorting);
    canvas->GetComponent<RectTransform>()->Stretch();
    ui::Reflow(canvas);
    Transform& root = canvas->transform();
    // The component sits on the canvas object itself because Update ends the card by destroying
    // its own gameObject.
    auto* card = canvas->gameObject().AddComponent<ChapterCard>();
    // Has to be set before the Update call at the end of Show, which already works out the fade
    // from it.
    card->seconds = seconds;
    // Bigger text (the player's text size) gets a bigger card: 0 at the normal size, 0.5 at 150 %.
    const float g = std::max(0.0f, Text::readingScale - 1.0f);
    if (banner) {
        Image* strip = ui::MakePanel(root, {.anchor = {0.5f, 1}, .position = {0, -142}, .size = {1000 + 200 * g, 96 + 64 * g}}, theme::kPanel);
        strip->raycastTarget = false;
        ui::Portrait(strip, {.anchor = {0.5f, 1}, .position = {0, -190}, .size = {700, 150}});
        Text* t = ui::MakeLabel(strip->transform(), title, {.anchor = {0, 0.5f}, .position = {30, 0}, .size = {220, 80}, .pivot = {0, 0.5f}},
                                theme::kBodySize, theme::kPrimaryDark, TextAlign::Left);
        t->bold = true;
        ui::Portrait(t, {.anchor = {0, 0.5f}, .position = {24, 0}, .size = {180, 130}, .pivot = {0, 0.5f}});
        // The text column and the strip grow by the same 200 * g, which keeps 30 units free at the
        // right edge: 250 + 720 = 970 of 1000 at the normal size, 250 + 820 = 1070 of 1100 at g =
        // 0.5. Just the line goes through ResolveNameTokens; the title is passed as it stands.
        Text* l = ui::MakeLabel(strip->transform(), ResolveNameTokens(line),
                                {.anchor = {0, 0.5f}, .position = {250, 0}, .size = {720 + 200 * g, 84 + 64 * g}, .pivot = {0, 0.5f}},
                                26.0f, theme::kText, TextAlign::Left);
        ui::Portrait(l, {.anchor = {0, 0.5f}, .position = {214, 0}, .size = {466, 136}, .pivot = {0, 0.5f}});
        // These are the parts Update fades. A banner has no scrim, so scrim_ stays null and Update
        // has to test for it.
        card->panel_ = strip;
        card->title_ = t;
        card->line_ = l;
    } else {
        GameObject* scrimObj = world.CreateObject("Scrim", &root);
        scrimObj->AddComponent<RectTransform>()->Stretch();
        auto* scrim = scrimObj->AddComponent<Image>();
        // The alpha 0.72 is repeated in Update as the peak of the fade; change both together, or
        // the scrim settles at another darkness than the one set here.
        scrim->color = glm::vec4(0.16f, 0.09f, 0.13f, 0.72f);
        scrim->raycastTarget = false;
        Image* panel = ui::MakePanel(root, {.position = {0, 20}, .size = {860 + 480 * g, 330 + 240 * g}});
        panel->raycastTarget = false;
        ui::Portrait(panel, {.position = {0, 20}, .size = {700, 430 + 200 * g}});
        Text* t = ui::MakeLabel(panel->transform(), title, {.anchor = {0.5f, 1}, .position = {0, -70}, .size = {800 + 480 * g, 70}},
                                theme::kTitleSize, theme::kPrimaryDark);
        t->bold = true;
        ui::Portrait(t, {.anchor = {0.5f, 1}, .position = {0, -70}, .size = {640, 70}});
        Text* l = ui::MakeLabel(panel->transform(), ResolveNameTokens(line), {.position = {0, -40}, .size = {780 + 480 * g, 180 + 240 * g}},
                                theme::kBodySize, theme::kText);
        ui::Portrait(l, {.position = {0, -50}, .size = {640, 280 + 200 * g}});
        card->scrim_ = scrim;
        card->panel_ = panel;
        card->title_ = t;
        card->line_ = l;
    }
    // Applies the fade once before the card is handed back, since the parts were built with their
    // full colours and could otherwise show for a frame at full strength.
    card->Update();
    return card;
}

void ChapterCard::HoldStory() {
    PlayableDirector* d = hold.get();
    if (!d) return;
    const bool holding = elapsed_ < seconds - storyUnder;
    if (holding && d->state() == PlayState::Playing) {
        d->Pause();
        held_ = true;
    } else if (!holding && held_) {
        held_ = false;
        TimelineEvent* te = TimelineEvent::instance.get();
        UImanager* ui = UImanager::instance.get();
        const bool taken = (te && te->miniGameShowing()) || (ui && ui->questionUp());
        if (!taken && d->state() == PlayState::Paused) d->Resume();
    }
}

void ChapterCard::Update() {
    elapsed_ += Time::deltaTime();
    HoldStory();
    float a = std::clamp(std::min(elapsed_ / kFade, (seconds - elapsed_) / kFade), 0.0f, 1.0f);
    if (scrim_) scrim_->color.a = 0.72f * a;
    if (panel_) panel_->color.a = a;
    if (panel_) panel_->outlineColor.a = a;
    if (title_) title_->color.a = a;
    if (line_) line_->color.a = a;
    if (elapsed_ >= seconds) {
        if (held_) {
            elapsed_ = seconds;  // let go of the story before leaving
            storyUnder = 0;
            HoldStory();
        }
        world().Destroy(&gameObject());
    }
}

}  // namespace kemora
