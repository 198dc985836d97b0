// The settings panel's widgets, laid out on a 1280 x 720 screen canvas over every scene.
#include "scenes/personal/SettingsPanel.h"

#include "game/personal/FaceArt.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Localization.h"
#include "game/progress/KemoraData.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Theme.h"
#include "game/menu/GirlSetup.h"
#include "game/personal/AvatarBillboard.h"
#include "game/personal/AvatarPicker.h"
#include "game/personal/BtnLanguage.h"
#include "game/personal/GetName.h"
#include "game/personal/Setting.h"
#include "game/story/Player.h"
#include "game/story/UImanager.h"
#include "scenes/personal/FaceBillboard.h"
#include "scenes/personal/ReadingSettingsRow.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

namespace {

using ui::Place;

// Names fit the name fields, the menu cards and the bubbles' name plates.
constexpr int kNameLimit = static_cast<int>(KemoraData::kMaxNameChars);

// Pairs a slot with its button or card caption. The photo page and the layout editor both use it,
// with different lists: the editor has a single entry for the girl, while the photo page has one
// per girl.
struct SlotInfo {
    Avatar slot;
    const char* caption;
};

// The slots on the photo page, in the panel's order.
constexpr SlotInfo kPickerSlots[] = {
    {Avatar::myAvatar, "Anh"},          {Avatar::G1Avatar, "An Nhiên"},
    {Avatar::G2Avatar, "Diễm My"},      {Avatar::G3Avatar, "Tuyết Nhi"},
    {Avatar::AlonMan, "Chàng cô đơn"},  {Avatar::CoupleGirl, "Cô bạn"},
    {Avatar::CoupleMan, "Anh bạn"},     {Avatar::FatWoman, "Cô chủ quán"},
    {Avatar::Waitress, "Phục vụ"},      {Avatar::MaMa, "Mẹ"},
    {Avatar::PaPa, "Bố"},
};

// Where the panel's frame sits, in both shapes of the screen: one line per widget, its
// landscape place and its upright one (the pages' own widgets are flowed upright from their
// landscape rows, ui::FlowPortrait).
struct Spot {
    // `wide` is passed when the widget is made and `upright` is added afterwards by Upright, so
    // moving a widget usually means editing both places.
    Place wide, upright;
};
const Spot kCard{{.size = {1180, 660}}, {.size = {700, 1250}}};
const Spot kHeading{{.anchor = {0.5f, 1}, .position = {-370, -44}, .size = {380, 60}},
                    {.anchor = {0, 1}, .position = {220, -44}, .size = {380, 60}}};
// Upright, the tabs drop below the title. The title's box ends 74 units under the card's top and
// the tabs begin at 88 (116 less half of 56). Across the card they span -300 to -130, -115 to 55
// and 75 to 315, which stays within its half width of 350.
const Spot kTabGeneral{{.anchor = {0.5f, 1}, .position = {-70, -44}, .size = {170, 56}},
                       {.anchor = {0.5f, 1}, .position = {-215, -116}, .size = {170, 56}}};
const Spot kTabPhotos{{.anchor = {0.5f, 1}, .position = {115, -44}, .size = {170, 56}},
                      {.anchor = {0.5f, 1}, .position = {-30, -116}, .size = {170, 56}}};
const Spot kTabSound{{.anchor = {0.5f, 1}, .position = {320, -44}, .size = {220, 56}},
                     {.anchor = {0.5f, 1}, .position = {195, -116}, .size = {240, 56}}};
const Spot kClose{{.anchor = {1, 1}, .position = {-56, -44}, .size = {64, 64}}, {.anchor = {1, 1}, .position = {-56, -44}, .size = {64, 64}}};
// The upright place has its pivot at the top, so the pages hang from a fixed line: the tabs end at
// 144, the pages start at 164, and 1070 units of height bring them to 1234 of the card's 1250.
const Spot kPages{{.position = {0, -40}, .size = {1140, 540}},
                  {.anchor = {0.5f, 1}, .position = {0, -164}, .size = {680, 1070}, .pivot = {0.5f, 1}}};
const Spot kConfirmBox{{.size = {720, 380}}, {.size = {700, 400}}};
// The text box is 30 units narrower than the notice in both shapes (870 of 900, 650 of 680), so
// change it together with kNoticeText.
const Spot kNotice{{.anchor = {0.5f, 0}, .position = {0, 70}, .size = {900, 72}}, {.anchor = {0.5f, 0}, .position = {0, 70}, .size = {680, 96}}};
const Spot kNoticeText{{.size = {870, 64}}, {.size = {650, 90}}};
// Must equal the size in kPages.wide, just as the width below must equal the one in
// kPages.upright: both go to FlowPortrait as the page's dimensions. That call comes after the last
// page widget is made, so new page widgets belong above it.
constexpr glm::vec2 kPageSize{1140, 540};  // the pages' landscape size (kPages)
constexpr float kUprightPageWidth = 680;

// Gives a widget made at `spot.wide` its upright place too.
template <class W>
W* Upright(W* widget, const Spot& spot) {
    // Hands the same pointer back, so a Make call can be wrapped in place and its result still
    // stored.
    ui::Portrait(widget, spot.upright);
    return widget;
}

// The general page, row by row from the top. Each widget names its row and its place along it
// (anchored at the page's top left); the rows stack at one pitch that fits the page, and the
// developer row takes a row only while it shows.
enum GeneralRow { kToggles, kMyName, kHerName, kLanguage, kDevRow, kResets, kReading, kTextSpeed, kGeneralRows };
// Centres of the first and last rows. On the 540-high page they leave 30 units at the top and at
// the bottom, and the rows between them share the 480 units that remain.
constexpr float kFirstRowY = -30, kLastRowY = -510;

// Spreads the visible rows evenly between the two fixed ends. With the developer row there are 8
// rows at a pitch of 480 / 7, about 68.6; without it there are 7 at a pitch of 80, and rows after
// kDevRow move up one slot. kResets, for example, goes from slot 5 (about -372.9) to slot 4
// (-350). The last row lands on -510 either way.
float GeneralRowY(int row, bool devRow) {
    const int rows = devRow ? kGeneralRows : kGeneralRows - 1;
    const int slot = !devRow && row > kDevRow ? row - 1 : row;
    return kFirstRowY + (kLastRowY - kFirstRowY) * static_cast<float>(slot) / static_cast<float>(rows - 1);
}

// A widget's place on a general-page row: x of its centre, its size.
Place OnRow(int row, float x, glm::vec2 size) {
    // Reads Setting::devTools at the moment of the call, so the place is right for the build only;
    // `layoutForTextSize` corrects the heights later.
    return {.anchor = {0, 1}, .position = {x, GeneralRowY(row, Setting::devTools)}, .size = size};
}

// Makes a container stretched over its parent. Positions inside it therefore mean the same as in
// the parent, which lets the developer row use the general page's row coordinates.
GameObject* Page(World& w, Transform& parent, const std::string& name, bool active) {
    GameObject* o = w.CreateObject(name, &parent, active);
    o->AddComponent<RectTransform>()->Stretch();
    return o;
}

// One picker: photo frame, placeholder initial and a change button.
AvatarPicker* MakePicker(Transform& parent, const SlotInfo& info, glm::vec2 at) {
    // Builds one card and wires its images into the AvatarPicker placed on the card itself. The
    // picker is returned so that the caller can file it under Setting's fields.
    Image* card = ui::MakePanel(parent, {.position = at, .size = {176, 200}}, theme::kPanelTint);
    Image* bg = ui::MakeImage(card->transform(), nullptr, {.anchor = {0.5f, 1}, .position = {0, -62}, .size = {96, 96}}, true);
    bg->color = theme::kSecondary;
    // Same place and size as the backing image, so a photo covers it exactly. It starts disabled
    // because there is no sprite yet, and the plain backing shows instead.
    Image* photo = ui::MakeImage(card->transform(), nullptr, {.anchor = {0.5f, 1}, .position = {0, -62}, .size = {96, 96}}, true);
    photo->preserveAspect = true;
    photo->SetEnabled(false);
    ui::MakeLabel(card->transform(), info.caption, {.anchor = {0.5f, 0}, .position = {0, 63}, .size = {170, 32}},
                  theme::kMinTextSize);
    auto* picker = card->gameObject().AddComponent<AvatarPicker>();
    picker->avatarType = info.slot;
    picker->avatarImage = photo;
    picker->avatarBg = &bg->gameObject();
    // The callback keeps a Ref and tests it, as the other callbacks of this panel do, so a click
    // with an empty Ref does nothing.
    Ref<AvatarPicker> ref = picker;
    Button* change = ui::MakeButton(card->transform(), "Đổi ảnh", {.anchor = {0.5f, 0}, .position = {0, 24}, .size = {164, 44}},
                   [ref] { if (ref) ref->ChangeAvatar(); }, ui::ButtonStyle::Secondary);
    change->gameObject().GetComponentInChildren<Text>(true)->rectTransform()->sizeDelta = {-12, 0};
    return picker;
}

// A preview character of the layout editor: a body and a round 3D-head stand-in, with its
// preview billboard as a child (the billboard records it as its character).
// The preview shows the character itself: its head-and-shoulders portrait rendered from its
// model (the girl's follows the current girl), with the photo billboard over its face exactly
// as a face billboard draws it in the story.
class PreviewBust : public Component {
public:
    // Filled in after the component is added. OnEnable leaves at once while it is empty.
    Ref<Image> image;
    Avatar slot = Avatar::myAvatar;
    // When set, `slot` is ignored and the portrait is taken from the saved girl type.
    bool girl = false;

protected:
    // Chooses the portrait again whenever the component is enabled, so a girl changed since the
    // last visit appears without rebuilding the panel.
    void OnEnable() override {
        Image* im = image.get();
        if (!im) return;
        // Maps a girl type to her avatar by number: type 0 gives Avatar value 1, type 1 gives
        // value 2. The girls must keep the same order in both enums, or the preview shows somebody
        // else.
        const Avatar shown = girl ? static_cast<Avatar>(static_cast<int>(KemoraData::GetGirType()) + 1) : slot;
        im->SetSprite(PortraitFor(shown));
        // A slot without a portrait switches the image off, so no empty square is drawn.
        im->SetEnabled(im->sprite.get() != nullptr);
    }
};

// Assembles the portrait, the head marker and the billboard under one object, so that switching
// this object shows or hides a whole preview. The billboard goes back through `board`, and the
// character is the return value.
GameObject* MakePreviewCharacter(World& w, Transform& stage, const std::string& name, glm::vec4 body,
                                 const FaceBillboardSpec& spec, Ref<AvatarBillboard>& board) {
    RectTransform* rt = ui::MakeRect(stage, name, {.position = {0, -40}, .size = {220, 300}});
    GameObject* character = &rt->gameObject();
    // The label is 150 units for 2.5 head radii; the portrait's frame is 3.1 radii, centred 0.4
    // radii below the label's centre (FaceArt.h). The preview billboard is a screen canvas of its
    // own with its label at (260, 60) from the screen's centre; the bust sits on one just under it.
    constexpr float kLabel = 150.0f, kRadius = kLabel / 2.5f;
    GameObject* bustCanvas = w.CreateObject("Bust", &character->transform());
    bustCanvas->AddComponent<Canvas>()->sortingOrder = 119;
    bustCanvas->AddComponent<RectTransform>();
    // With a label of 150 the radius is 60, so the portrait's centre is at y = 60 - 0.4 * 60 = 36.
    // Its side grows with the same radius, so changing kLabel rescales the bust along with the
    // billboard. The sprite given here is a starting value that PreviewBust replaces when it is
    // enabled.
    Image* bust = ui::MakeImage(bustCanvas->transform(), PortraitFor(spec.slot),
                                {.position = {260.0f, 60.0f - 0.4f * kRadius},
                                 .size = {kBustSideRadii * kRadius, kBustSideRadii * kRadius}});
    // The bust is drawn over the editor, so it must not take presses meant for the widgets
    // beneath.
    bust->raycastTarget = false;
    auto* follow = character->AddComponent<PreviewBust>();
    follow->image = bust;
    follow->slot = spec.slot;
    follow->girl = spec.girl;
    (void)body;
    // The head the billboard follows (and hides while a photo shows): the portrait's face.
    Image* head = ui::MakeImage(character->transform(), nullptr, {.size = {110, 110}}, true);
    // Fully transparent: this image gives the billboard a head object with a position and a size,
    // while the visible face comes from the bust.
    head->color = glm::vec4(0.0f);
    auto* player = character->AddComponent<Player>();
    // The same object is given to the Player and to the billboard, so both act on one head.
    player->head = &head->gameObject();
    board = AddPreviewBillboard(w, character->transform(), &head->gameObject(), spec, kLabel);
    // Previews start hidden, otherwise nine characters would be stacked on the same spot of the
    // stage.
    character->SetActive(false);
    return character;
}

}  // namespace

// Creates the widgets and wires them both ways: Setting's fields receive the widgets it works on,
// and the widgets' callbacks lead back to Setting's methods. A new control usually needs both
// halves. The Setting component sits on the canvas object and is returned to the caller.
Setting* BuildSettingsPanel(World& w) {
    // Opens a build that EndBuild closes just before the return. An early return added in between
    // would leave it open.
    w.BeginBuild();
    Canvas* canvas = ui::MakeCanvas(w, "Setting", 100);
    ui::Reflow(canvas);  // upright: a full-width card, the tabs under the title, the pages in one column
    GameObject* top = &canvas->gameObject();
    auto* s = top->AddComponent<Setting>();
    // The callbacks outlive this function, so they capture this Ref by value and test it before
    // use.
    Ref<Setting> self = s;

    // --- the panel --------------------------------------------------------------------
    GameObject* panelRoot = Page(w, top->transform(), "SettingPanel", false);
    panelRoot->AddComponent<Image>()->color = theme::kScrim;
    s->settingPanel = panelRoot;
    Image* card = Upright(ui::MakePanel(panelRoot->transform(), kCard.wide), kCard);
    Transform& c = card->transform();
    Upright(ui::MakeLabel(c, "Cài đặt", kHeading.wide, theme::kTitleSize), kHeading);
    // The flag selects the page: false for the general page, true for the photos. The hooks in
    // ConnectSettingsToLevel pass the same values.
    Button* tabGeneral = Upright(ui::MakeButton(c, "Chung", kTabGeneral.wide, [self] { if (self) self->LoadSetup(false); },
                                                ui::ButtonStyle::Secondary),
                                 kTabGeneral);
    Button* tabAvatar = Upright(ui::MakeButton(c, "Ảnh", kTabPhotos.wide, [self] { if (self) self->LoadSetup(true); },
                                               ui::ButtonStyle::Secondary),
                                kTabPhotos);
    Button* tabSound = Upright(ui::MakeButton(c, "Âm thanh & chữ", kTabSound.wide, [self] { if (self) self->OpenSoundPage(); },
                                              ui::ButtonStyle::Secondary),
                               kTabSound);
    s->tabSound = tabSound->gameObject().GetComponent<Image>();
    s->tabGeneral = tabGeneral->gameObject().GetComponent<Image>();
    s->tabAvatar = tabAvatar->gameObject().GetComponent<Image>();
    Ref<GameObject> panelRef = panelRoot;
    // Closing just deactivates the panel's root; no method of Setting is called on the way.
    Upright(ui::MakeButton(c, "✕", kClose.wide, [panelRef] { if (panelRef) panelRef->SetActive(false); }), kClose);
    RectTransform* body = Upright(ui::MakeRect(c, "Pages", kPages.wide), kPages);
    Transform& b = body->transform();

    // --- general page -------------------------------------------------------------------
    GameObject* general = Page(w, b, "General", true);
    s->seting = general;
    Transform& g = general->transform();
    // Each widget of a row is kept with its row, so the rows stack again when the developer
    // row shows or goes.
    auto rows = std::make_shared<std::vector<std::pair<Ref<RectTransform>, int>>>();
    auto onRow = [&](Component* widget, int row) {
        if (auto* rt = widget->GetComponent<RectTransform>()) rows->emplace_back(rt, row);
    };
    // The toggle's new value is dropped here and the handler is called without it, so the handler
    // has to find the state elsewhere. This holds for the other toggles of the panel too.
    s->toggleSound = ui::MakeToggle(g, "Âm thanh", OnRow(kToggles, 170, {300, 56}), true, [self](bool) { if (self) self->SetupSound(); });
    s->toggleAvt = ui::MakeToggle(g, "Ảnh trên đầu", OnRow(kToggles, 520, {330, 56}), false,
                                  [self](bool) { if (self) self->OnSetAvatarShow(); });
    s->toggleFullscreen = ui::MakeToggle(g, "Toàn màn hình", OnRow(kToggles, 880, {320, 56}), false,
                                         [self](bool) { if (self) self->OnFullscreen(); });
    // The casts give the list one element type; without them the different widget pointers could
    // not share an initializer list.
    for (Component* t : {static_cast<Component*>(s->toggleSound.get()), static_cast<Component*>(s->toggleAvt.get()),
                         static_cast<Component*>(s->toggleFullscreen.get())})
        onRow(t, kToggles);
    // The two names: the shown name, its field and its button.
    struct NameRow {
        int row;
        // Points at a Ref inside Setting, so that one loop can fill the fields for both names.
        Ref<Text>* label;
        Ref<InputField>* field;
        const char* placeholder;
        // A pointer to the Setting method that applies this row's name, called through `self` on a
        // click.
        void (Setting::*rename)();
    };
    const NameRow names[] = {{kMyName, &s->textNames, &s->namesCheck, "Tên của bạn", &Setting::OnReNames},
                             {kHerName, &s->textNamesYourGirl, &s->namesCheckGirl, "Tên người ấy", &Setting::OnReNamesGir}};
    for (const NameRow& n : names) {
        // His label has a stand-by text and hers is empty at build time; the label is stored in
        // Setting so that the shown name can be replaced.
        Text* label = ui::MakeLabel(g, n.row == kMyName ? "Me" : "", OnRow(n.row, 170, {300, 50}), theme::kBodySize, theme::kText,
                                    TextAlign::Left);
        label->fit = true;  // sixteen wide letters shrink (or end in "…") inside the label
        *n.label = label;
        InputField* field = ui::MakeInput(g, n.placeholder, OnRow(n.row, 500, {340, 56}));
        // The field stops at the length KemoraData allows, so a longer name cannot be typed in.
        field->characterLimit = kNameLimit;
        *n.field = field;
        // Copied out of the row because the click comes after `names` has gone; capturing `n` by
        // reference would leave the callback with a dangling reference.
        auto rename = n.rename;
        Button* b = ui::MakeButton(g, "Đổi tên", OnRow(n.row, 790, {180, 56}), [self, rename] { if (self) (self.get()->*rename)(); });
        for (Component* w : {static_cast<Component*>(label), static_cast<Component*>(field), static_cast<Component*>(b)})
            onRow(w, n.row);
    }

    onRow(ui::MakeLabel(g, "Ngôn ngữ", OnRow(kLanguage, 120, {200, 50}), theme::kBodySize, theme::kText, TextAlign::Left), kLanguage);
    RectTransform* langRow = ui::MakeRect(g, "Languages", OnRow(kLanguage, 560, {560, 60}));
    onRow(langRow, kLanguage);
    s->conten = &langRow->gameObject();
    // Buttons are 250 wide and 280 apart, measured from the centre of the row. The first two sit
    // at -140 and 140 and span -265 to 265 of the 560-wide row. A third would be centred at 420,
    // beyond its edge, so more languages need a new pitch.
    float lx = -140;
    for (const auto& lang : Localization::languages()) {
        Button* btn = ui::MakeButton(langRow->transform(), lang.name, {.position = {lx, 0}, .size = {250, 56}}, {},
                                     ui::ButtonStyle::Secondary);
        btn->gameObject().name = lang.name;  // the button's name is the language's name
        auto* bl = btn->gameObject().AddComponent<BtnLanguage>();
        bl->background = btn->gameObject().GetComponent<Image>();
        bl->normalColor = theme::kSecondary;  // the theme's idle and selected button faces
        bl->selectedColor = theme::kPrimary;
        Ref<BtnLanguage> blRef = bl;
        // Attached after creation because the callback needs the BtnLanguage, which can be added
        // only once the button exists. That is why MakeButton gets an empty callback above.
        btn->onClick.AddListener([blRef] { if (blRef) blRef->SetLanguage(); });
        lx += 280;
    }

    // The progress loader: a developer tool, shown only with --dev.
    GameObject* devRow = Page(w, g, "DevTools", Setting::devTools);
    s->devRow = devRow;
    Transform& dv = devRow->transform();
    onRow(ui::MakeLabel(dv, "Tiến độ", OnRow(kDevRow, 120, {200, 50}), theme::kBodySize, theme::kText, TextAlign::Left), kDevRow);
    s->head = ui::MakeInput(dv, "Tim", OnRow(kDevRow, 360, {200, 56}));
    s->level = ui::MakeInput(dv, "Màn", OnRow(kDevRow, 580, {200, 56}));
    onRow(s->head.get(), kDevRow);
    onRow(s->level.get(), kDevRow);
    onRow(ui::MakeButton(dv, "Tải", OnRow(kDevRow, 780, {160, 56}), [self] { if (self) self->Load(); }), kDevRow);
    // Parented to the general page, not to the developer row, so the resets stay when that row is
    // hidden.
    onRow(ui::MakeButton(g, "Đặt lại cài đặt", OnRow(kResets, 260, {380, 64}), [self] { if (self) self->AskReSetting(); },
                         ui::ButtonStyle::Secondary),
          kResets);
    Button* wipe = ui::MakeButton(g, "Xoá toàn bộ", OnRow(kResets, 680, {380, 64}), [self] { if (self) self->AskReSettingAll(); },
                                  ui::ButtonStyle::Secondary);
    wipe->gameObject().GetComponentInChildren<Text>(true)->color = theme::kWarning;
    onRow(wipe, kResets);
    // This call returns nothing, so the loops below look its widgets up by name to register them
    // with their rows.
    BuildReadingSettingsRow(g, GeneralRowY(kReading, Setting::devTools), GeneralRowY(kTextSpeed, Setting::devTools));
    // The names must match what BuildReadingSettingsRow assigns. A name that is not found is
    // skipped silently, and its widget would then stay behind when the rows restack. An added
    // segment needs its name here.
    for (const char* name : {"ReadingLabel", "ReadingMode 0", "ReadingMode 1", "ReadingMode 2"})
        if (Transform* t = g.Find(name)) onRow(t->gameObject().GetComponent<RectTransform>(), kReading);
    for (const char* name : {"TextSpeedLabel", "TextSpeed 0", "TextSpeed 1", "TextSpeed 2", "TextSpeed 3"})
        if (Transform* t = g.Find(name)) onRow(t->gameObject().GetComponent<RectTransform>(), kTextSpeed);
    // Recomputes the height of the registered widgets from the current Setting::devTools and
    // leaves their x alone. When the developer row appears, kReading moves from -430 to about
    // -441.4. Run it after that switch changes, or the rows keep their old pitch.
    s->layoutForTextSize = [rows] {
        for (auto& [ref, row] : *rows)
            if (RectTransform* rt = ref.get()) rt->anchoredPosition.y = GeneralRowY(row, Setting::devTools);
    };

    // --- sound page: one volume slider per group ---------------------------------------------
    GameObject* soundPage = Page(w, b, "Sound", false);
    s->soundPage = soundPage;
    // Makes a caption with its slider on one line and returns the slider, so that the three groups
    // differ only in name and height.
    auto volume = [&](const char* caption, float y) {
        ui::MakeLabel(soundPage->transform(), caption, {.anchor = {0, 1}, .position = {220, y}, .size = {300, 50}},
                      theme::kBodySize, theme::kText, TextAlign::Left);
        Slider* sl = ui::MakeSlider(soundPage->transform(), {.anchor = {0, 1}, .position = {700, y}, .size = {560, 50}}, 100);
        sl->minValue = 0;
        sl->maxValue = 100;
        // Set silently and before the listener is added, so building the page does not report a
        // volume change.
        sl->SetValueWithoutNotify(100);
        // The three sliders share this handler and the value is not passed on, so the handler is
        // not told which of them moved.
        sl->onValueChanged.AddListener([self](float) { if (self) self->OnVolumeChanged(); });
        return sl;
    };
    s->sliderMusic = volume("Nhạc nền", -60);
    s->sliderEffects = volume("Hiệu ứng", -140);
    s->sliderVoices = volume("Giọng nói", -220);
    // Reading: text size and high-contrast bubbles.
    ui::MakeLabel(soundPage->transform(), "Cỡ chữ", {.anchor = {0, 1}, .position = {220, -310}, .size = {300, 50}},
                  theme::kBodySize, theme::kText, TextAlign::Left);
    float tx = 520;
    // The buttons are centred at 520, 690 and 860, with 20 units between them. Their images are
    // stored in this order, so index 0 means 100, 1 means 125 and 2 means 150; a change to the
    // list shifts those meanings.
    for (int percent : {100, 125, 150}) {
        Button* sizeButton = ui::MakeButton(soundPage->transform(), std::to_string(percent) + " %",
                                            {.anchor = {0, 1}, .position = {tx, -310}, .size = {150, 56}},
                                            [self, percent] { if (self) self->OnTextSize(percent); }, ui::ButtonStyle::Secondary);
        s->textSizeButtons.push_back(sizeButton->gameObject().GetComponent<Image>());
        tx += 170;
    }
    s->toggleContrast = ui::MakeToggle(soundPage->transform(), "Bong bóng tương phản cao",
                                       {.anchor = {0, 1}, .position = {420, -390}, .size = {620, 56}}, false,
                                       [self](bool) { if (self) self->OnHighContrast(); });
    s->toggleVoice = ui::MakeToggle(soundPage->transform(), "Đọc to (V)",
                                    {.anchor = {0, 1}, .position = {420, -470}, .size = {620, 56}}, false,
                                    [self](bool) { if (self) self->OnSelfVoice(); });

    // --- photo page ---------------------------------------------------------------------
    GameObject* photos = Page(w, b, "Avatar", false);
    s->avatar = photos;
    int i = 0;
    std::vector<Ref<AvatarPicker>> pickers;
    // Lays the cards out six to a row. Index 7, for instance, gives column 1 and row 1, which is x
    // = -279 and y = -65. Cards of 176 x 200 on steps of 186 and 215 leave gaps of 10 and 15
    // units.
    for (const SlotInfo& info : kPickerSlots) {
        const int col = i % 6, row = i / 6;
        pickers.push_back(MakePicker(photos->transform(), info, {-465 + col * 186.0f, 150 - row * 215.0f}));
        ++i;
    }
    s->avatarPickers = pickers;
    // These indices follow the order of kPickerSlots, so reordering that table silently gives a
    // field the wrong picker. Entries 4 and 10 have no field here and are reached through
    // `avatarPickers`.
    s->myAvt = pickers[0];
    s->g1 = pickers[1];
    s->g2 = pickers[2];
    s->g3 = pickers[3];
    s->CoupleGirl = pickers[5];
    s->CoupleMan = pickers[6];
    s->FatWoman = pickers[7];
    s->Waitress = pickers[8];
    s->MaMa = pickers[9];

    // --- layout editor page (shown only while photos float over heads) -----------------------
    GameObject* editor = Page(w, b, "AvatarEditor", false);
    // Both pages are captured as Refs because the buttons that lead into and out of the editor
    // swap the two directly, without going through LoadSetup.
    Ref<GameObject> editorRef = editor, photosRef = photos;
    Button* openEditor = ui::MakeButton(photos->transform(), "Chỉnh ảnh trên đầu",
                                        {.anchor = {1, 0}, .position = {-330, 50}, .size = {380, 64}},
                                        [editorRef, photosRef] {
                                            if (photosRef) photosRef->SetActive(false);
                                            if (editorRef) editorRef->SetActive(true);
                                        });
    s->editAVT = {&openEditor->gameObject()};
    Transform& e = editor->transform();
    RectTransform* stage = ui::MakeRect(e, "Stage", {.anchor = {1, 0.5f}, .position = {-260, 0}, .size = {420, 500}});
    ui::MakePanel(stage->transform(), {.size = {420, 500}}, theme::kPanelTint, false)->raycastTarget = false;

    // One row per preview: what to build, and which of Setting's fields receive the results.
    struct PreviewSpec {
        const char* name;
        glm::vec4 color;
        FaceBillboardSpec spec;
        Ref<AvatarBillboard>* board;
        // May be null, in which case the character is not stored and just its billboard is kept.
        Ref<GameObject>* character;
    };
    // The girl has one row although there are several girls: her `girl` flag makes PreviewBust
    // look up the current one. His own row leaves the three flags false, and the other rows set
    // exactly one.
    PreviewSpec previews[] = {
        {"PreviewMan", {0.36f, 0.52f, 0.78f, 1}, {Avatar::myAvatar, false, false, false}, &s->avatarBillboardMan, &s->man},
        {"PreviewGirl", {0.93f, 0.55f, 0.66f, 1}, {Avatar::G1Avatar, true, false, false}, &s->avatarBillboardGirl, &s->girl},
        {"PreviewAlon", {0.45f, 0.45f, 0.50f, 1}, {Avatar::AlonMan, false, true, false}, &s->avatarBillboardAlonMan, &s->alon},
        {"PreviewCoupleGirl", {0.95f, 0.70f, 0.45f, 1}, {Avatar::CoupleGirl, false, false, true}, &s->avatarBillboardCoupleGirl, nullptr},
        {"PreviewCoupleMan", {0.40f, 0.65f, 0.45f, 1}, {Avatar::CoupleMan, false, false, true}, &s->avatarBillboardCoupleMan, nullptr},
        {"PreviewFatWoman", {0.80f, 0.45f, 0.55f, 1}, {Avatar::FatWoman, false, false, true}, &s->avatarBillboardFatWoman, nullptr},
        {"PreviewWaitress", {0.30f, 0.30f, 0.35f, 1}, {Avatar::Waitress, false, false, true}, &s->avatarBillboardWaitress, nullptr},
        {"PreviewMaMa", {0.65f, 0.50f, 0.75f, 1}, {Avatar::MaMa, false, false, true}, &s->avatarBillboardMaMa, nullptr},
        {"PreviewPaPa", {0.45f, 0.40f, 0.32f, 1}, {Avatar::PaPa, false, false, true}, &s->avatarBillboardPaPa, nullptr},
    };
    for (PreviewSpec& p : previews) {
        GameObject* ch = MakePreviewCharacter(w, stage->transform(), p.name, p.color, p.spec, *p.board);
        // Three of the nine rows give a place for the character: the man, the girl and the lone
        // man. The remaining six pass null.
        if (p.character) *p.character = ch;
    }

    // Character buttons, each with its label.
    const SlotInfo editSlots[] = {{Avatar::myAvatar, "Anh"}, {Avatar::G1Avatar, "Cô ấy"}, {Avatar::AlonMan, "Chàng cô đơn"},
                                  {Avatar::CoupleGirl, "Cô bạn"}, {Avatar::CoupleMan, "Anh bạn"}, {Avatar::FatWoman, "Cô chủ quán"},
                                  {Avatar::Waitress, "Phục vụ"}, {Avatar::MaMa, "Mẹ"}, {Avatar::PaPa, "Bố"}};
    // The bound must match the length of `editSlots`. The buttons fill three columns: k = 5 gives
    // column 2 and row 1, so x = 510 and y = -110.
    for (int k = 0; k < 9; ++k) {
        const SlotInfo& info = editSlots[k];
        Button* btn = ui::MakeButton(e, info.caption, {.anchor = {0, 1}, .position = {110.0f + (k % 3) * 200.0f, -40.0f - (k / 3) * 70.0f}, .size = {190, 58}},
                                     {}, ui::ButtonStyle::Secondary);
        // Carries the slot and its flags on the button itself; the click passes this component to
        // OnLoadAvatarSetup, which learns from it whom to edit.
        auto* label = btn->gameObject().AddComponent<GetName>();
        label->avatars = info.slot;
        label->isgetGirls = info.slot == Avatar::G1Avatar;
        label->AlonMAN = info.slot == Avatar::AlonMan;
        // Compares the enum's number, so inserting or moving Avatar values can change which
        // buttons are flagged as others.
        label->otherAVT = static_cast<int>(info.slot) >= 5;
        Ref<GetName> labelRef = label;
        btn->onClick.AddListener([self, labelRef] { if (self && labelRef) self->OnLoadAvatarSetup(labelRef.get()); });
    }
    // Works like `volume` above, except that each slider brings its own method, captured by value
    // because the callback runs after the build.
    auto slider = [&](const char* caption, float y, float lo, float hi, void (Setting::*fn)()) {
        ui::MakeLabel(e, caption, {.anchor = {0, 1}, .position = {100, y}, .size = {160, 50}}, theme::kBodySize, theme::kText, TextAlign::Left);
        Slider* sl = ui::MakeSlider(e, {.anchor = {0, 1}, .position = {420, y}, .size = {420, 50}}, 0);
        sl->minValue = lo;
        sl->maxValue = hi;
        // Zero lies inside the three ranges used below. It is set before the listener exists, so
        // no layout change is reported during the build.
        sl->SetValueWithoutNotify(0);
        sl->onValueChanged.AddListener([self, fn](float) { if (self) (self.get()->*fn)(); });
        return sl;
    };
    s->sliderX = slider("Ngang", -270, -4, 4, &Setting::OnSetopAvataX);
    s->sliderY = slider("Dọc", -335, -4, 4, &Setting::OnSetopAvataY);
    // The range is uneven around its starting value: 1 unit down and 1.5 up, unlike the two
    // position sliders, which run from -4 to 4.
    s->sliderScale = slider("Cỡ", -400, -1, 1.5f, &Setting::OnSetopAvataScale);
    s->limit = ui::MakeToggle(e, "Khung", {.anchor = {0, 1}, .position = {200, -465}, .size = {200, 56}}, true,
                              [self](bool) { if (self) self->OnSetopAvataLimit(); });
    ui::MakeButton(e, "Lưu", {.anchor = {0, 1}, .position = {480, -465}, .size = {200, 60}},
                   [self] { if (self) self->OnSaveAvatarSetup(); });
    ui::MakeButton(e, "Quay lại", {.anchor = {0, 1}, .position = {700, -465}, .size = {200, 60}},
                   [self, editorRef, photosRef] {
                       // Leaving through this button saves as well, so Back keeps the edit just as
                       // Save does. The save comes first, while the editor page is still active.
                       if (self) self->OnSaveAvatarSetup();
                       if (editorRef) editorRef->SetActive(false);
                       if (photosRef) photosRef->SetActive(true);
                   }, ui::ButtonStyle::Secondary);

    // Upright, each page's rows stack in one column of the card's width.
    for (GameObject* page : {general, soundPage, photos, editor})
        ui::FlowPortrait(page->transform(), kPageSize, kUprightPageWidth);

    // --- quit confirmation and the reset overlay --------------------------------------------
    GameObject* exitPanel = Page(w, top->transform(), "ExitPanel", false);
    exitPanel->AddComponent<Image>()->color = theme::kScrim;
    s->exitPanel = exitPanel;
    Image* box = ui::MakePanel(exitPanel->transform(), {.size = {560, 300}});
    ui::MakeLabel(box->transform(), "Thoát game?", {.position = {0, 60}, .size = {500, 70}}, theme::kTitleSize);
    ui::MakeButton(box->transform(), "Thoát", {.position = {-130, -70}, .size = {220, 64}},
                   [self] { if (self) self->Quit(); });
    Ref<GameObject> exitRef = exitPanel;
    // Staying just hides the question, while the other button goes through Setting to quit.
    ui::MakeButton(box->transform(), "Ở lại", {.position = {130, -70}, .size = {220, 64}},
                   [exitRef] { if (exitRef) exitRef->SetActive(false); }, ui::ButtonStyle::Secondary);

    // The confirm dialog in front of the resets: Cancel is the safe default, OK in the warning colour.
    GameObject* confirm = Page(w, top->transform(), "ConfirmPanel", false);
    confirm->AddComponent<Image>()->color = theme::kScrim;
    s->confirmPanel = confirm;
    Image* cbox = Upright(ui::MakePanel(confirm->transform(), kConfirmBox.wide), kConfirmBox);
    // The title, the body and the OK caption are created empty and handed to Setting, so one
    // dialog can serve more than one question. They must be filled before it is shown.
    s->confirmTitle = ui::MakeLabel(cbox->transform(), "", {.position = {0, 120}, .size = {660, 70}}, theme::kTitleSize);
    s->confirmBody = ui::MakeLabel(cbox->transform(), "", {.position = {0, 20}, .size = {640, 130}}, theme::kBodySize);
    Button* ok = ui::MakeButton(cbox->transform(), "", {.position = {-150, -120}, .size = {260, 64}},
                                [self] { if (self) self->ConfirmOk(); });
    // The caption is empty at build time and can change later, so the button gets a fixed name to
    // be found by.
    ok->gameObject().name = "Button ConfirmOk";
    ok->gameObject().GetComponent<Image>()->color = theme::kWarning;
    s->confirmOkLabel = ok->gameObject().GetComponentInChildren<Text>(true);
    Button* cancel = ui::MakeButton(cbox->transform(), "Huỷ", {.position = {150, -120}, .size = {260, 64}},
                                    [self] { if (self) self->ConfirmCancel(); }, ui::ButtonStyle::Secondary);
    cancel->gameObject().name = "Button ConfirmCancel";
    cancel->defaultFocus = true;  // the first key lands on the safe choice
    cancel->gameObject().GetComponent<Image>()->outlineColor = theme::kPrimaryDark;  // the default choice
    cancel->gameObject().GetComponent<Image>()->outlineWidth = 4.0f;

    // The notice line: what was just done.
    Image* noticeBox = Upright(ui::MakePanel(top->transform(), kNotice.wide, theme::Rgb(0x4A2433, 0.92f), false), kNotice);
    // The notice lies over whatever is open, so it must let presses through to the widgets under
    // it.
    noticeBox->raycastTarget = false;
    noticeBox->gameObject().name = "Notice";
    s->noticeText = Upright(ui::MakeLabel(noticeBox->transform(), "", kNoticeText.wide, theme::kBodySize, theme::kTextOnPrimary),
                            kNoticeText);
    s->noticePanel = &noticeBox->gameObject();
    // Hidden until there is something to report. The text and its box are stored separately above,
    // since one is filled in and the other is switched on and off.
    noticeBox->gameObject().SetActive(false);

    GameObject* overlay = Page(w, top->transform(), "FaldOnDelete", false);
    overlay->AddComponent<Image>()->color = {0.05f, 0.02f, 0.04f, 0.9f};
    ui::MakeLabel(overlay->transform(), "Đang xoá dữ liệu...", {.size = {700, 80}}, theme::kTitleSize, theme::kTextOnPrimary);
    s->faldOnDelete = overlay;
    // Closes the build opened at the top, once the last widget has been made and wired.
    w.EndBuild();
    return s;
}

// Puts the gear on a canvas of its own, so it does not depend on the panel being open. The Setting
// is looked up on the click, not here, so this may run before the panel is built; a click without
// one does nothing.
void AddSettingsButton(World& w) {
    Canvas* canvas = ui::MakeCanvas(w, "SettingsButton", 90);
    ui::Reflow(canvas);  // a corner button: the same place in both shapes
    ui::MakeButton(canvas->transform(), "⚙", {.anchor = {1, 1}, .position = {-60, -60}, .size = {76, 76}}, [] {
        if (Setting::instance) Setting::instance->LoadSetup(false);
    });
}

// Gives UImanager its ways into the settings. It can be called repeatedly: the two hooks are
// assigned, so a repeat replaces them, while the refresh listener is added once.
void ConnectSettingsToLevel() {
    UImanager::reopenAvatarSetup = [] {
        if (Setting::instance) Setting::instance->LoadSetup(true);
    };
    UImanager::openSettings = [] {
        if (Setting::instance) Setting::instance->LoadSetup(false);
    };
    // AddListener would add one more copy on a second call, and each refresh would then do its
    // work twice. The flag lasts for the whole run of the program, across scenes.
    static bool connected = false;
    if (connected) return;
    connected = true;
    UImanager::onSettingsRefresh.AddListener([] {
        // A refresh may come while no world is current; there is nothing to update then, and
        // asking for the current one would have no answer.
        if (!World::HasCurrent()) return;
        // Looked up on each refresh and not captured, since the listener outlives the world in
        // which it was added. The searches below go through that world, so new characters need no
        // registration here.
        World& w = World::Current();
        // The characters apply the display switch first; their billboards then restore the
        // heads that have no photo to cover them.
        for (Player* p : w.FindObjectsOfType<Player>(true)) p->OnsLoaded();
        for (AvatarBillboard* b : w.FindObjectsOfType<AvatarBillboard>(true)) b->Loads();
        for (AvatarPicker* p : w.FindObjectsOfType<AvatarPicker>(true)) p->Laod();
        for (GetName* g : w.FindObjectsOfType<GetName>(true)) g->SetNAme();
        for (GirlSetup* g : w.FindObjectsOfType<GirlSetup>(true)) g->StupGirl();
    });
}

}  // namespace kemora
