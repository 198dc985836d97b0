// The memories panel: three columns (one per girl) of four ending tiles, the best-answer count,
// the girl's level list and Close; a reached tile replays its ending or level as a memory run.
#include "scenes/menu/MemoriesPanel.h"

#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/ContentFile.h"
#include "engine/core/DataDir.h"
#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Selectable.h"
#include "game/menu/MainMenu.h"
#include "game/personal/FaceArt.h"
#include "game/personal/PhotoPortrait.h"
#include "game/story/Memories.h"
#include "game/story/MemoryRun.h"
#include "game/story/StoryConstants.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

namespace {

// The key serves as the Prefs key of the name the player gave her; when nothing is stored there,
// defaultName goes through Localization::Get instead.
struct GirlName {
    const char* key;
    const char* defaultName;
};
// Indexed by girl number from 0, the same number that indexes the columns and is handed to
// Memories and MemoryRun, so the order here must not change on its own.
constexpr GirlName kNames[MemoriesPanel::kGirls] = {{"G1_NAME", "An Nhiên"}, {"G2_NAME", "Diễm My"}, {"G3_NAME", "Tuyết Nhi"}};
// Indexed by the number that is cast to EndingKind for Memories::Reached and Replay, so a term in
// the wrong place would label a tile with another ending's name.
constexpr const char* kEndingTerms[MemoriesPanel::kEndings] = {"END_alone", "END_bad", "END_good", "END_best"};
constexpr glm::vec4 kSilhouette = theme::Rgb(0x8C6470, 0.35f);
static_assert(MemoriesPanel::kLevelTiles == story::kLevelCount, "one tile per level");
// Tiles in a row of the wide layout only; the upright layout in AddLevelList divides by its own 3.
constexpr int kTileColumns = 5;

// The chapter title term of every level that opens a chapter, read once per content folder
// from the level files ("chapter": {"title": ...}); a file that cannot be read has none.
const std::map<int, std::string>& ChapterTitles() {
    // Both statics outlive the call: callers get a reference to the one map, and its contents are
    // replaced when the content folder changes.
    static std::string readFrom;
    static std::map<int, std::string> titles;
    const std::string dir = ContentDir::File("levels");
    // The cache is keyed by path alone, so a level file edited in the same folder is not read
    // again while the program runs.
    if (dir == readFrom) return titles;
    // Noted before the files are read, so a level that fails to load is not tried again on each
    // call.
    readFrom = dir;
    titles.clear();
    for (int l = 0; l < story::kLevelCount; ++l) {
        char name[32];
        // Two digits with a leading zero: level 7 gives "/level_07.json".
        std::snprintf(name, sizeof name, "/level_%02d.json", l);
        std::string text, why;
        if (!ReadFileInside(ContentDir::Path(), dir + name, text, why)) continue;
        // The arguments mean no callback, no exceptions and comments allowed. Broken JSON comes
        // back as a discarded value, which is not an object, so the next line skips it.
        const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false, true);
        if (!doc.is_object() || !doc.contains("chapter") || !doc["chapter"].is_object()) continue;
        // value() throws on anything but an object, hence the is_object test above. A missing
        // title becomes null and fails the is_string test below.
        const nlohmann::json& t = doc["chapter"].value("title", nlohmann::json());
        if (t.is_string() && !t.get<std::string>().empty()) titles[l] = t.get<std::string>();
    }
    return titles;
}

}  // namespace

// Takes the level from 0. A chapter's title is used only if the level opens a chapter and the
// localization knows the term; otherwise the numbered name stands in, so an untranslated term
// never reaches a tile.
std::string MemoriesPanel::LevelTitle(int level) {
    const auto& titles = ChapterTitles();
    if (auto it = titles.find(level); it != titles.end() && LocalizedText::Known(it->second))
        return Localization::Get(it->second);
    return Localization::GetNumbered("MMN_Màn {n}", level + 1);  // players count levels from 1
}

namespace {

// The level list over the memories: the girl's name, a grid of level tiles and Back.
void AddLevelList(GameObject& overlay, MemoriesPanel& panel) {
    // The scrim is the list's root and a child of the memories overlay, so hiding the overlay
    // hides the list as well.
    auto* scrim = ui::MakePanel(overlay.transform(), {}, theme::kScrim, false);
    scrim->cornerRadius = 0;
    scrim->rectTransform()->Stretch();
    GameObject* list = &scrim->gameObject();
    list->name = "PanelMemoryLevels";
    Image* box = ui::MakePanel(list->transform(), {.size = {1040, 680}});
    ui::Portrait(box, {.size = {780, 1000}});  // upright: three tiles a row
    Text* title = ui::MakeLabel(box->transform(), "MMN_Xem lại một màn", {.anchor = {0.5f, 1}, .position = {0, -44}, .size = {960, 56}},
                                theme::kTitleSize, theme::kPrimaryDark);
    title->bold = true;
    ui::Portrait(title, {.anchor = {0.5f, 1}, .position = {0, -44}, .size = {720, 56}});
    Text* girl = ui::MakeLabel(box->transform(), "", {.anchor = {0.5f, 1}, .position = {0, -92}, .size = {960, 40}}, 30,
                               theme::kText);
    ui::Portrait(girl, {.anchor = {0.5f, 1}, .position = {0, -92}, .size = {720, 40}});
    girl->wrap = false;
    girl->fit = true;
    girl->gameObject().name = "LevelsGirl";
    panel.levelsGirl = girl;
    Ref<MemoriesPanel> self = &panel;
    for (int l = 0; l < MemoriesPanel::kLevelTiles; ++l) {
        const int column = l % kTileColumns, row = l / kTileColumns;
        // Columns run from -396 to 396 in steps of 198, which leaves 8 between tiles 190 wide.
        // Level 7 is column 2, row 1: x 0, y -212.
        const ui::Place place{.anchor = {0.5f, 1},
                              .position = {-396.0f + 198.0f * static_cast<float>(column), -150.0f - 62.0f * static_cast<float>(row)},
                              .size = {190, 56}};
        // The girl is read from levelsOf at the click, not when the tile is built, so one grid
        // serves all three girls. OpenLevels must therefore set levelsOf before the list shows.
        Button* b = ui::MakeButton(box->transform(), "", place, [self, l] {
            if (self) self->ReplayLevel(self->levelsOf, l);
        });
        // The same tile in rows of three: level 7 is column 1, row 2, so x 0, y -274.
        ui::Portrait(b, {.anchor = {0.5f, 1},
                         .position = {-200.0f + 200.0f * static_cast<float>(l % 3), -150.0f - 62.0f * static_cast<float>(l / 3)},
                         .size = {190, 56}});
        // The label is empty at this point; OpenLevels writes the title each time the list opens.
        if (Text* label = b->gameObject().GetComponentInChildren<Text>(true)) {
            label->fontSize = 22;
            label->wrap = true;  // a chapter title takes two lines before it shrinks
            label->fit = true;
        }
        // Object names count levels from 0 while the fallback label counts from 1, so "Memory
        // level 0" can read as level 1 on screen.
        b->gameObject().name = "Memory level " + std::to_string(l);
        panel.levelTiles[static_cast<size_t>(l)] = b;
    }
    ui::MakeButton(box->transform(), "MMN_Đóng", {.anchor = {0.5f, 0}, .position = {0, 44}, .size = {260, 64}},
                   [self] { if (self) self->CloseLevels(); }, ui::ButtonStyle::Secondary)
        ->gameObject().name = "LevelsBack";
    // Setting levelsPanel is also what stops BuildLevelParts from building a second list.
    panel.levelsPanel = list;
    list->SetActive(false);
}

}  // namespace

// Adds the parts that lead to single levels: a button at the foot of each column and the shared
// list. It needs the column objects in place, so AddMemoriesPanel calls it after its loop; a
// second call does nothing.
void MemoriesPanel::BuildLevelParts() {
    if (levelsPanel) return;
    Ref<MemoriesPanel> self = this;
    for (int g = 0; g < kGirls; ++g) {
        GameObject* col = columns[static_cast<size_t>(g)].column.get();
        if (!col) continue;
        Button* levels = ui::MakeButton(col->transform(), "MMN_Các màn đã qua",
                                        {.anchor = {0.5f, 0}, .position = {0, 54}, .size = {290, 64}},
                                        [self, g] { if (self) self->OpenLevels(g); }, ui::ButtonStyle::Secondary);
        levels->gameObject().name = "Levels " + std::to_string(g + 1);
    }
    AddLevelList(gameObject(), *this);
}

// Rereads names, counts and endings whenever the panel is enabled, so nothing has to notify it of
// progress made elsewhere. Each part is tested for null, and one that is not set is skipped.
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
            // The reached button and the locked silhouette share one place, so exactly one of the
            // two is shown.
            const bool reached = Memories::Reached(g, static_cast<EndingKind>(e));
            if (Button* b = c.reached[static_cast<size_t>(e)].get()) b->gameObject().SetActive(reached);
            if (GameObject* l = c.locked[static_cast<size_t>(e)].get()) l->SetActive(!reached);
        }
    }
}

// The run has to be accepted first: if Begin refuses, the panel stays open and nothing loads.
void MemoriesPanel::Replay(int girl, int ending) {
    if (!MemoryRun::Begin(girl, static_cast<EndingKind>(ending))) return;
    gameObject().SetActive(false);
    if (MainMenu* m = menu.get()) m->LoadPlay(1);
}

// Fills the one shared list for this girl and shows it. A girl outside 0 to kGirls - 1 is ignored,
// which keeps kNames from being read past its end.
void MemoriesPanel::OpenLevels(int girl) {
    GameObject* p = levelsPanel.get();
    if (!p || girl < 0 || girl >= kGirls) return;
    levelsOf = girl;
    if (Text* t = levelsGirl.get()) {
        std::string stored = Prefs::GetString(kNames[girl].key);
        t->text = stored.empty() ? Localization::Get(kNames[girl].defaultName) : stored;
    }
    // The levels she has played through; the one she is in now is not a memory yet.
    const int finished = MemoryRun::FinishedLevels(girl);
    // With 3 finished levels, tiles 0, 1 and 2 show; with none, the list opens without tiles.
    // Titles are set again on each opening, so they follow the current language.
    for (int l = 0; l < kLevelTiles; ++l) {
        Button* b = levelTiles[static_cast<size_t>(l)].get();
        if (!b) continue;
        b->gameObject().SetActive(l < finished);
        if (Text* label = b->gameObject().GetComponentInChildren<Text>(true)) label->text = LevelTitle(l);
    }
    p->SetActive(true);
}

// Setting levelsOf back to -1 marks that no girl's list is open.
void MemoriesPanel::CloseLevels() {
    if (GameObject* p = levelsPanel.get()) p->SetActive(false);
    levelsOf = -1;
}

// As in Replay, a refusal leaves everything on screen. The girl arrives by value from levelsOf, so
// CloseLevels resetting that field does not disturb this call.
void MemoriesPanel::ReplayLevel(int girl, int level) {
    if (!MemoryRun::BeginLevel(girl, level)) return;
    CloseLevels();
    gameObject().SetActive(false);
    if (MainMenu* m = menu.get()) m->LoadPlay(1);
}

// Closes one layer per call: the level list if it is open, otherwise the whole panel. False means
// there was nothing to close, so the caller can use the request for something else.
bool MemoriesPanel::CloseTop() {
    if (levelsPanel && levelsPanel->activeSelf()) {
        CloseLevels();
        return true;
    }
    if (!gameObject().activeSelf()) return false;
    gameObject().SetActive(false);
    return true;
}


// Builds the overlay with its columns, then the level list, then decides whether to start open,
// and last adds the button that opens it. The returned component lives on the overlay object.
MemoriesPanel* AddMemoriesPanel(Transform& root, Transform& buttonParent, MainMenu* menu) {
    auto* scrim = ui::MakePanel(root, {}, theme::kScrim, false);
    scrim->cornerRadius = 0;
    scrim->rectTransform()->Stretch();
    GameObject* overlay = &scrim->gameObject();
    overlay->name = "PanelMemories";
    Image* box = ui::MakePanel(overlay->transform(), {.size = {1040, 680}});
    ui::Portrait(box, {.size = {780, 1280}});  // upright: two columns above the third
    Text* title = ui::MakeLabel(box->transform(), "MMN_Kỷ niệm", {.anchor = {0.5f, 1}, .position = {0, -44}, .size = {960, 56}},
                                theme::kTitleSize, theme::kPrimaryDark);
    ui::Portrait(title, {.anchor = {0.5f, 1}, .position = {0, -44}, .size = {720, 56}});
    title->bold = true;
    auto* panel = overlay->AddComponent<MemoriesPanel>();
    panel->menu = menu;
    Ref<MemoriesPanel> self = panel;
    for (int g = 0; g < MemoriesPanel::kGirls; ++g) {
        // Column centres fall at -345, 0 and 345; at 326 wide that leaves 19 between neighbours.
        const float x = -345.0f + 345.0f * static_cast<float>(g);
        Image* col = ui::MakePanel(box->transform(), {.position = {x, 2}, .size = {326, 504}}, theme::kPanelTint, false);
        col->raycastTarget = false;
        // Upright, girls 0 and 1 stand at x -170 and 170 in the upper row, and girl 2 is centred
        // below them.
        ui::Portrait(col, {.position = {g < 2 ? -170.0f + 340.0f * static_cast<float>(g) : 0.0f, g < 2 ? 278.0f : -236.0f},
                           .size = {326, 504}});
        MemoriesPanel::Column& c = panel->columns[static_cast<size_t>(g)];
        // Her portrait beside her name (rendered from her model; her photo in it where one is set).
        const auto slot = static_cast<Avatar>(g + 1);
        Image* face = ui::MakeImage(col->transform(), PortraitFor(slot), {.anchor = {0.5f, 1}, .position = {-122, -40}, .size = {60, 60}},
                                    true);
        face->raycastTarget = false;
        face->outlineWidth = 3;
        face->outlineColor = theme::kPanel;
        face->gameObject().name = "Portrait";
        auto* photo = face->gameObject().AddComponent<PhotoPortrait>();
        photo->image = face;
        photo->painted = PortraitFor(slot);
        photo->slot = slot;
        photo->round = true;
        Text* name = ui::MakeLabel(col->transform(), "", {.anchor = {0.5f, 1}, .position = {30, -40}, .size = {240, 50}}, 34,
                                   theme::kText);
        name->bold = true;
        name->wrap = false;
        name->fit = true;
        name->gameObject().name = "Name";
        c.name = name;
        // Two by two, filled row by row: ending 0 sits at (-78, -130) and ending 3 at (78, -226).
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
        // This label, the count at 138 and the levels button at 54 from BuildLevelParts are all
        // measured up from the column's bottom, so moving one means checking the other two.
        ui::MakeLabel(col->transform(), "MMN_Câu trả lời hay nhất", {.anchor = {0.5f, 0}, .position = {0, 186}, .size = {310, 44}},
                      26, theme::kTextMuted);
        // The "0" is a placeholder until OnEnable writes the count over the number of levels.
        Text* count = ui::MakeLabel(col->transform(), "0", {.anchor = {0.5f, 0}, .position = {0, 138}, .size = {310, 50}}, 38,
                                    theme::kPrimaryDark);
        count->bold = true;
        count->gameObject().name = "BestAnswers";
        c.bestCount = count;
        // BuildLevelParts skips a girl whose column is not set, so this has to happen before it
        // runs.
        c.column = &col->gameObject();
    }
    panel->BuildLevelParts();
    Ref<GameObject> overlayRef = overlay;
    ui::MakeButton(box->transform(), "MMN_Đóng", {.anchor = {0.5f, 0}, .position = {0, 44}, .size = {260, 64}},
                   [overlayRef] { if (overlayRef) overlayRef->SetActive(false); }, ui::ButtonStyle::Secondary);
    // Back from a memory run: the memories are open again, a level's on its girl's list.
    int lastLevelRunGirl = -1;
    // The girl comes back through the argument, which starts at -1; 0 or more means the run
    // replayed a level, and her list is opened again.
    const bool back = MemoryRun::TakeReturnToMemories(lastLevelRunGirl);
    overlay->SetActive(back);
    if (back && lastLevelRunGirl >= 0) panel->OpenLevels(lastLevelRunGirl);
    // Placed under buttonParent rather than the overlay. Activating the overlay also triggers
    // OnEnable, which brings the tiles up to date.
    Button* open = ui::MakeButton(buttonParent, "MMN_Kỷ niệm", {.anchor = {0, 0}, .position = {1040, 64}, .size = {220, 64}},
                                  [overlayRef] { if (overlayRef) overlayRef->SetActive(true); }, ui::ButtonStyle::Secondary);
    open->gameObject().name = "Memories";
    ui::Portrait(open, {.anchor = {0.5f, 0}, .position = {130, 80}, .size = {240, 64}});  // beside Replay, under Play
    return panel;
}

}  // namespace kemora
