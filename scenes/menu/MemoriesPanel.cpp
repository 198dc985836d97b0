// The memories panel: three columns (one per girl) of four ending tiles, the best-answer count
// and Close; a reached tile replays its ending as a memory run.
#include "scenes/menu/MemoriesPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/menu/MainMenu.h"
#include "game/story/Memories.h"
#include "game/story/MemoryRun.h"
#include "game/story/StoryConstants.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

namespace {

struct GirlName {
    const char* key;
    const char* defaultName;
};
constexpr GirlName kNames[MemoriesPanel::kGirls] = {{"G1_NAME", "An Nhiên"}, {"G2_NAME", "Diễm My"}, {"G3_NAME", "Tuyết Nhi"}};
constexpr const char* kEndingTerms[MemoriesPanel::kEndings] = {"END_alone", "END_bad", "END_good", "END_best"};
constexpr glm::vec4 kSilhouette = theme::Rgb(0x8C6470, 0.35f);

}  // namespace

void MemoriesPanel::OnEnable() {
    for (int g = 0; g < kGirls; ++g) {
        Column& c = columns[static_cast<size_t>(g)];
        if (Text* t = c.name.get()) {
            std::string stored = Prefs::GetString(kNames[g].key);
            t->text = stored.empty() ? Localization::Get(kNames[g].defaultName) : stored;
        }
        if (Text* t = c.bestCount.get())
            t->text = std::to_string(Memories::BestAnswers(g)) + "/" + std::to_string(story::kLevelCount);
        for (int e = 0; e < kEndings; ++e) {
            const bool reached = Memories::Reached(g, static_cast<EndingKind>(e));
            if (Button* b = c.reached[static_cast<size_t>(e)].get()) b->gameObject().SetActive(reached);
            if (GameObject* l = c.locked[static_cast<size_t>(e)].get()) l->SetActive(!reached);
        }
    }
}

void MemoriesPanel::Replay(int girl, int ending) {
    if (!MemoryRun::Begin(girl, static_cast<EndingKind>(ending))) return;
    gameObject().SetActive(false);
    if (MainMenu* m = menu.get()) m->LoadPlay(1);
}

MemoriesPanel* AddMemoriesPanel(Transform& root, Transform& buttonParent, MainMenu* menu) {
    auto* scrim = ui::MakePanel(root, {}, theme::kScrim, false);
    scrim->cornerRadius = 0;
    scrim->rectTransform()->Stretch();
    GameObject* overlay = &scrim->gameObject();
    overlay->name = "PanelMemories";
    Image* box = ui::MakePanel(overlay->transform(), {.size = {1080, 620}});
    ui::Portrait(box, {.size = {780, 1120}});  // upright: two columns above the third
    Text* title = ui::MakeLabel(box->transform(), "MMN_Kỷ niệm", {.anchor = {0.5f, 1}, .position = {0, -50}, .size = {1000, 60}},
                                theme::kTitleSize, theme::kPrimaryDark);
    ui::Portrait(title, {.anchor = {0.5f, 1}, .position = {0, -50}, .size = {720, 60}});
    title->bold = true;
    auto* panel = overlay->AddComponent<MemoriesPanel>();
    panel->menu = menu;
    Ref<MemoriesPanel> self = panel;
    for (int g = 0; g < MemoriesPanel::kGirls; ++g) {
        const float x = -350.0f + 350.0f * static_cast<float>(g);
        Image* col = ui::MakePanel(box->transform(), {.position = {x, 10}, .size = {334, 440}}, theme::kPanelTint, false);
        col->raycastTarget = false;
        ui::Portrait(col, {.position = {g < 2 ? -176.0f + 352.0f * static_cast<float>(g) : 0.0f, g < 2 ? 240.0f : -220.0f},
                           .size = {334, 440}});
        MemoriesPanel::Column& c = panel->columns[static_cast<size_t>(g)];
        Text* name = ui::MakeLabel(col->transform(), "", {.anchor = {0.5f, 1}, .position = {0, -40}, .size = {310, 50}}, 34,
                                   theme::kText);
        name->bold = true;
        name->wrap = false;
        name->fit = true;
        name->gameObject().name = "Name";
        c.name = name;
        for (int e = 0; e < MemoriesPanel::kEndings; ++e) {
            const ui::Place place{.anchor = {0.5f, 1},
                                  .position = {(e % 2 == 0) ? -78.0f : 78.0f, -130.0f - 96.0f * static_cast<float>(e / 2)},
                                  .size = {148, 80}};
            Button* b = ui::MakeButton(col->transform(), kEndingTerms[e], place, [self, g, e] {
                if (self) self->Replay(g, e);
            });
            if (Text* label = b->gameObject().GetComponentInChildren<Text>(true)) {
                label->fontSize = 26;
                label->wrap = true;  // a long ending name takes two lines before it shrinks
            }
            b->gameObject().name = std::string("Memory ") + EndingName(static_cast<EndingKind>(e));
            c.reached[static_cast<size_t>(e)] = b;
            Image* lock = ui::MakePanel(col->transform(), place, kSilhouette, false);
            lock->raycastTarget = false;
            lock->gameObject().name = std::string("Locked ") + EndingName(static_cast<EndingKind>(e));
            ui::MakeLabel(lock->transform(), "?", {.size = {140, 76}}, 44, theme::kPanel)->bold = true;
            c.locked[static_cast<size_t>(e)] = &lock->gameObject();
        }
        ui::MakeLabel(col->transform(), "MMN_Câu trả lời hay nhất", {.anchor = {0.5f, 0}, .position = {0, 110}, .size = {310, 44}},
                      26, theme::kTextMuted);
        Text* count = ui::MakeLabel(col->transform(), "0", {.anchor = {0.5f, 0}, .position = {0, 62}, .size = {330, 50}}, 38,
                                    theme::kPrimaryDark);
        count->bold = true;
        count->gameObject().name = "BestAnswers";
        c.bestCount = count;
    }
    Ref<GameObject> overlayRef = overlay;
    Button* close = ui::MakeButton(box->transform(), "MMN_Đóng", {.anchor = {0.5f, 0}, .position = {0, 50}, .size = {260, 68}},
                                   [overlayRef] { if (overlayRef) overlayRef->SetActive(false); }, ui::ButtonStyle::Secondary);
    ui::Portrait(close, {.anchor = {0.5f, 0}, .position = {0, 50}, .size = {260, 68}});
    overlay->SetActive(false);
    Button* open = ui::MakeButton(buttonParent, "MMN_Kỷ niệm", {.anchor = {0, 0}, .position = {1040, 64}, .size = {220, 64}},
                                  [overlayRef] { if (overlayRef) overlayRef->SetActive(true); }, ui::ButtonStyle::Secondary);
    open->gameObject().name = "Memories";
    ui::Portrait(open, {.anchor = {0.5f, 0}, .position = {130, 80}, .size = {240, 64}});  // beside Replay, under Play
    return panel;
}

}  // namespace kemora
