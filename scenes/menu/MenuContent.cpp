// Lays out the menu on the 1280 x 720 reference canvas: title and cards on the left two thirds,
// the 3D girl on the right, Play and replay below the cards; the finish, replay-confirm and
// loading panels cover the screen when shown.
#include "scenes/menu/MenuContent.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Localization.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/menu/AvataSetup.h"
#include "game/menu/GirObject.h"
#include "game/menu/GirlSetup.h"
#include "game/menu/MainMenu.h"
#include "game/progress/KemoraData.h"
#include "scenes/menu/CardButton.h"
#include "scenes/ui/MenuArt.h"
#include "game/personal/PhotoPortrait.h"
#include "game/personal/Setting.h"
#include "scenes/menu/MemoriesPanel.h"
#include "scenes/menu/MenuGirl.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

namespace {

using ui::Place;

// Portraits keep this muted tint until level 13 unlocks them in full colour.
constexpr glm::vec4 kLockedTint{0.82f, 0.76f, 0.8f, 1.0f};

// The girl's photo, where one is set, inside her portrait.
void ShowPhotoIn(Image* image, Sprite* portrait, int girl) {
    // The component sits on the image's own object and keeps the painted sprite beside it. Girls
    // count from 0 here while photo slots start at 1, so girl 2 uses slot 3; the menu model's
    // label and billboard use the same shift.
    auto* pp = image->gameObject().AddComponent<PhotoPortrait>();
    pp->image = image;
    pp->painted = portrait;
    pp->slot = static_cast<Avatar>(girl + 1);
}


// Renames the component's object and returns it, so a widget can be built and named in one
// expression. The component must not be null.
GameObject* Named(Component* c, const std::string& name) {
    c->gameObject().name = name;
    return &c->gameObject();
}

// The empty placement only serves creation, as Stretch then makes the panel fill its parent.
// Square corners keep the scene from showing at the screen's corners. The panel comes back active,
// so callers fill it first and then hide it.
GameObject* Overlay(Transform& parent, const std::string& name, glm::vec4 color) {
    auto* img = ui::MakePanel(parent, {}, color, false);
    img->cornerRadius = 0;
    img->rectTransform()->Stretch();
    return Named(img, name);
}

GirObject* MakeCard(Transform& parent, MenuArt& art, int girl, float x) {
    // Object names count from 1 while girl counts from 0. Upright, the centres fall at -284, 0 and
    // 284 from the middle; with cards 250 wide that leaves gaps of 34, and the row spans 818 of
    // the 900 units.
    RectTransform* rt = ui::MakeRect(parent, "Card " + std::to_string(girl + 1),
                                     {.anchor = {0, 0}, .position = {x, 330}, .size = {250, 370}});
    // Upright: the three cards side by side above the buttons, the girl above them.
    ui::Portrait(rt, {.anchor = {0.5f, 0}, .position = {-284.0f + 284.0f * static_cast<float>(girl), 460}, .size = {250, 370}});
    Transform& card = rt->transform();

    // Highlight of the chosen card: a rose rim and a heart badge above it.
    RectTransform* fxRect = ui::MakeRect(card, "Fx", {.size = {268, 388}});
    // Made before the face, which then covers all but a border of (268 - 250) / 2 = 9 units on
    // each side. Creating it after the face would turn the rim into a solid block over the card.
    Image* rim = ui::MakePanel(fxRect->transform(), {.size = {268, 388}}, theme::kPrimary, false);
    rim->cornerRadius = theme::kPanelRadius + 8;
    // The card's decorations leave the pointer alone, so that hovering and clicking reach the face
    // behind them.
    rim->raycastTarget = false;
    Image* badge = ui::MakeImage(fxRect->transform(), art.Get(ArtPiece::Heart),
                                 {.anchor = {0.5f, 1}, .position = {0, -6}, .size = {56, 56}});
    badge->color = theme::kHeart;
    badge->raycastTarget = false;
    fxRect->gameObject().SetActive(false);

    Image* face = ui::MakePanel(card, {.size = {250, 370}});
    Named(face, "Face");
    Image* big = ui::MakeImage(card, art.Portrait(girl), {.anchor = {0.5f, 1}, .position = {0, -112}, .size = {214, 190}});
    big->cornerRadius = 22;
    big->color = kLockedTint;
    big->raycastTarget = false;
    Named(big, "Avatar");
    ShowPhotoIn(big, art.Portrait(girl), girl);
    Image* small = ui::MakeImage(card, art.Portrait(girl), {.anchor = {1, 1}, .position = {-30, -32}, .size = {64, 64}}, true);
    small->outlineWidth = 4;
    small->outlineColor = theme::kPanel;
    small->color = kLockedTint;
    small->raycastTarget = false;
    Named(small, "AvatarSmall");
    ShowPhotoIn(small, art.Portrait(girl), girl);

    Text* name = ui::MakeLabel(card, "", {.anchor = {0.5f, 0}, .position = {0, 144}, .size = {240, 50}}, 36, theme::kText);
    name->bold = true;
    name->wrap = false;
    name->fit = true;  // a long name shrinks, then ends in "…"
    Named(name, "Name");
    Image* heart = ui::MakeImage(card, art.Get(ArtPiece::Heart), {.anchor = {0.5f, 0}, .position = {-44, 100}, .size = {36, 36}});
    heart->color = theme::kHeart;
    heart->raycastTarget = false;
    // The pivot on the left edge keeps the number's start fixed while it grows to the right. The
    // heart ends at -44 + 18 = -26 and the number starts at -20, a gap of 6; its box ends at 120,
    // inside the card's half width of 125.
    Text* hearts = ui::MakeLabel(card, "0", {.anchor = {0.5f, 0}, .position = {-20, 100}, .size = {140, 44}, .pivot = {0, 0.5f}},
                                 32, theme::kPrimaryDark, TextAlign::Left);
    hearts->bold = true;
    hearts->wrap = false;
    hearts->fit = true;  // the largest score (ten digits) shrinks to stay on the card
    Named(hearts, "Hearts");
    Text* status = ui::MakeLabel(card, "", {.anchor = {0.5f, 0}, .position = {0, 44}, .size = {236, 72}}, 28, theme::kTextMuted);
    status->wrap = true;
    Named(status, "Status");

    // The button sits on the card's root, which has no graphic of its own, so hover and press
    // tints go to the face.
    auto* button = card.gameObject().AddComponent<CardButton>();
    button->targetGraphic = face;
    button->highlightedColor = theme::kHoverTint;
    button->pressedColor = theme::kPressedTint;
    auto* g = card.gameObject().AddComponent<GirObject>();
    // The girl type is the plain index from 0, unlike the photo slot, which is one higher.
    g->girlType = static_cast<GirlType>(girl);
    g->fx = &fxRect->gameObject();
    g->head = hearts;
    g->infoLevel = status;
    g->names = name;
    g->AVATAR = big;
    g->AVATARsM = small;
    // The handlers hold a Ref and test it before the call, so an event that arrives after the card
    // is gone does nothing.
    Ref<GirObject> ref = g;
    button->onClick.AddListener([ref] { if (ref) ref->SetGir(); });
    button->onEnter.AddListener([ref] { if (ref) ref->OnMoseEnter(); });
    button->onExit.AddListener([ref] { if (ref) ref->OnMoseExit(); });
    return g;
}

// Three portraits of which AvataSetup shows the chosen girl's.
AvataSetup* MakePortraitGroup(Transform& parent, MenuArt& art, const std::string& name, const Place& place,
                              bool byColour, bool circle) {
    // The three portraits lie on top of one another, each as large as the group, so the group
    // reads properly only while one of them shows. With byColour they start in the muted tint and
    // have no badge; without it they start in full colour with a hidden heart.
    RectTransform* rt = ui::MakeRect(parent, name, place);
    Image* images[3];
    for (int i = 0; i < 3; ++i) {
        images[i] = ui::MakeImage(rt->transform(), art.Portrait(i), {.size = place.size}, circle);
        images[i]->cornerRadius = circle ? 0 : 24;
        images[i]->outlineWidth = 5;
        images[i]->outlineColor = theme::kPanel;
        images[i]->raycastTarget = false;
        images[i]->color = byColour ? kLockedTint : glm::vec4(1.0f);
        ShowPhotoIn(images[i], art.Portrait(i), i);
        if (!byColour) {  // unlocked by a heart badge on the portrait
            // The badge is a child of its portrait, so hiding the portrait hides it too.
            // AvataSetup gets only the images, which makes the badge reachable only through its
            // portrait.
            Image* h = ui::MakeImage(images[i]->transform(), art.Get(ArtPiece::Heart),
                                     {.anchor = {1, 0}, .position = {-16, 16}, .size = {56, 56}});
            h->color = theme::kHeart;
            h->raycastTarget = false;
            h->gameObject().SetActive(false);
        }
    }
    auto* group = rt->gameObject().AddComponent<AvataSetup>();
    group->girl1 = images[0];
    group->girl2 = images[1];
    group->girl3 = images[2];
    group->isSetupColor = byColour;
    return group;
}

}  // namespace

// The order of the steps matters: the art exists before the widgets that draw with it, and
// MainMenu before the buttons that call it. The full-screen panels join the root after the cards,
// with the loading screen last, so that they cover what was added before them.
MainMenu* AddMenuContent(World& world) {
    // Camera and the 3D backdrop.
    GameObject* camObj = world.CreateObject("Main Camera");
    camObj->tag = "MainCamera";
    camObj->transform().localPosition = {0.0f, 0.55f, 7.0f};
    // The half turn makes the camera look along -z, from z = 7 past the girl at z = 0 to the
    // backdrop at z = -6. It also puts -x on the right of the screen, which is why her x is
    // negative.
    camObj->transform().localRotation = glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0));
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographic = false;
    cam->fieldOfView = 36.0f;
    cam->backgroundColor = theme::kBackground;

    Canvas* canvas = ui::MakeCanvas(world, "MenuCanvas");
    ui::Reflow(canvas, {900.0f, 1280.0f});  // upright: three cards fit side by side, the chosen one grown
    // The x shift equals the girl's own x of -2.5 in AddMenuGirl, which brings the eye in line
    // with her; move one and the other must follow. The eye drops from 0.55 to -0.9, which lifts
    // her on the screen.
    cam->uprightEyeOffset = {-2.5f, -1.45f, 0.0f};  // upright she stands in the middle, above the cards
    cam->uprightFieldOfView = 42.0f;
    MenuArt::PaintAll();
    // It belongs to the canvas object and so lives as long as the widgets that show its sprites.
    auto* art = canvas->gameObject().AddComponent<MenuArt>();
    Transform& root = canvas->transform();

    GameObject* backdrop = world.CreateObject("Backdrop");
    backdrop->transform().localPosition = {0.0f, 0.55f, -6.0f};
    auto* wash = backdrop->AddComponent<SpriteRenderer>();
    wash->sprite = art->Get(ArtPiece::Background);
    wash->size = {26.0f, 14.7f};
    wash->sortingOrder = -100;

    // The returned setup isn't needed here: the girl reads the stored choice herself, and her
    // watch component checks it again every quarter of a second, so the cards need no link to her.
    AddMenuGirl(world);  // with her photo billboard

    // Background layer: title and a soft band behind the buttons.
    RectTransform* bg = ui::MakeRect(root, "PanelBg", {});
    bg->Stretch();
    // The x of 470 is the centre of the middle card, shared by the title, the subtitle and Play.
    // Upright, the band spans heights 35 to 225 and so holds two rows: Play from 140 to 220 and
    // the replay button from 48 to 112.
    Image* band = ui::MakePanel(bg->transform(), {.anchor = {0, 0}, .position = {470, 64}, .size = {900, 104}},
                                theme::Rgb(0xFFFFFF, 0.35f), false);
    band->raycastTarget = false;
    ui::Portrait(band, {.anchor = {0.5f, 0}, .position = {0, 130}, .size = {860, 190}});
    Text* title = ui::MakeLabel(bg->transform(), "Kemora", {.anchor = {0, 1}, .position = {470, -52}, .size = {600, 80}},
                                64, theme::kPrimaryDark);
    title->bold = true;
    ui::Portrait(title, {.anchor = {0.5f, 1}, .position = {0, -60}, .size = {600, 80}});
    Text* sub = ui::MakeLabel(bg->transform(), ("MMN_Chọn người ấy"),
                              {.anchor = {0, 1}, .position = {470, -106}, .size = {800, 40}}, 30, theme::kText);
    sub->wrap = false;
    ui::Portrait(sub, {.anchor = {0.5f, 1}, .position = {0, -114}, .size = {760, 40}});

    // The girl cards and the menu buttons.
    RectTransform* girlPanel = ui::MakeRect(root, "PanelGirl", {});
    girlPanel->Stretch();
    auto* menuObj = world.CreateObject("MainMenu");
    auto* menu = menuObj->AddComponent<MainMenu>();
    // The centres are 170, 470 and 770, leaving 50 between cards. The list order must stay the
    // girl order, because the automated player takes its girl 1 to 3 as index 0 to 2.
    for (int i = 0; i < 3; ++i) menu->girls.push_back(MakeCard(girlPanel->transform(), *art, i, 170.0f + 300.0f * i));

    // MainMenu lives on an object of its own outside the canvas, so the buttons hold a Ref and
    // check it at each click.
    Ref<MainMenu> m = menu;
    Button* play = ui::MakeButton(girlPanel->transform(), ("MMN_Chơi"), {.anchor = {0, 0}, .position = {470, 64}, .size = {340, 80}},
                                  [m] { if (m) m->OnPlay(); });
    // The automated player finds this button by its object name, so renaming it would stop that
    // run at the menu.
    Named(play, "Play");
    ui::Portrait(play, {.anchor = {0.5f, 0}, .position = {0, 180}, .size = {400, 80}});
    if (Text* label = play->gameObject().GetComponentInChildren<Text>(true)) label->fontSize = 40;

    // Replay asks first: it wipes the chosen girl's story.
    GameObject* confirm = Overlay(root, "PanelReplay", theme::kScrim);
    Image* box = ui::MakePanel(confirm->transform(), {.size = {720, 330}});  // fits upright too
    ui::MakeLabel(box->transform(), ("MMN_Chơi lại từ đầu?"), {.anchor = {0.5f, 1}, .position = {0, -60}, .size = {660, 60}},
                  theme::kTitleSize, theme::kPrimaryDark)->bold = true;
    ui::MakeLabel(box->transform(), ("MMN_Mất tiến trình"), {.position = {0, 20}, .size = {640, 90}}, 30, theme::kText);
    // Only the buttons' handlers hold this panel; MainMenu gets no pointer to it. Opening and
    // cancelling just switch it on and off, and the story is touched only through RePlayAGame.
    Ref<GameObject> confirmRef = confirm;
    ui::MakeButton(box->transform(), ("MMN_Chơi lại"), {.anchor = {0.5f, 0}, .position = {-150, 70}, .size = {260, 70}},
                   [m] { if (m) m->RePlayAGame(); });
    ui::MakeButton(box->transform(), ("MMN_Huỷ"), {.anchor = {0.5f, 0}, .position = {150, 70}, .size = {260, 70}},
                   [confirmRef] { if (confirmRef) confirmRef->SetActive(false); }, ui::ButtonStyle::Secondary);
    confirm->SetActive(false);
    Button* replay = ui::MakeButton(girlPanel->transform(), ("MMN_Chơi lại"), {.anchor = {0, 0}, .position = {790, 64}, .size = {200, 64}},
                                    [confirmRef] { if (confirmRef) confirmRef->SetActive(true); }, ui::ButtonStyle::Secondary);
    Named(replay, "Replay");
    ui::Portrait(replay, {.anchor = {0.5f, 0}, .position = {-130, 80}, .size = {240, 64}});

    Ref<MemoriesPanel> memories = AddMemoriesPanel(root, girlPanel->transform(), menu);
    // The hook is static and can outlast this menu, so it holds a Ref and answers false once the
    // panel is gone, just as it does when neither the memories nor the level list is open.
    Setting::closeMenuPanel = [memories] { return memories && memories->CloseTop(); };

    // The finish panel: the story is over, or the last level needs 1000 hearts.
    GameObject* finish = Overlay(root, "PanelFinist", theme::kScrim);
    Image* fbox = ui::MakePanel(finish->transform(), {.size = {820, 560}});
    // The upright canvas is 900 wide, so the box narrows to 780. The three buttons still fit: the
    // outer ones are centred at 260 and 230 wide, so they end at 375, 15 short of the box's edge
    // at 390.
    ui::Portrait(fbox, {.size = {780, 600}});
    ui::MakeLabel(fbox->transform(), ("MMN_Cuối hành trình"), {.anchor = {0.5f, 1}, .position = {0, -52}, .size = {760, 60}},
                  theme::kTitleSize, theme::kPrimaryDark)->bold = true;
    AvataSetup* ok = MakePortraitGroup(fbox->transform(), *art, "AvatarOK",
                                       {.anchor = {0.5f, 1}, .position = {-120, -200}, .size = {190, 190}}, true, false);
    AvataSetup* bad = MakePortraitGroup(fbox->transform(), *art, "AvatarFALSE",
                                        {.anchor = {0.5f, 1}, .position = {120, -200}, .size = {190, 190}}, false, true);
    // Both texts take the same rectangle and would overlap if shown together. Their objects go to
    // MainMenu as okTxt and falseTxt, so it can switch them separately.
    Text* okText = ui::MakeLabel(fbox->transform(), ("MMN_Kết thúc đẹp"), {.position = {0, -100}, .size = {760, 90}}, 30, theme::kText);
    Text* falseText = ui::MakeLabel(fbox->transform(), ("MMN_Chưa đủ tim"), {.position = {0, -100}, .size = {760, 90}}, 30, theme::kText);
    Ref<GameObject> finishRef = finish;
    // This name, too, is looked up by the automated player, which presses this button instead of
    // Play while the finish panel is open.
    Named(ui::MakeButton(fbox->transform(), ("MMN_Xem kết thúc"), {.anchor = {0.5f, 0}, .position = {-260, 60}, .size = {230, 68}},
                         [m] { if (m) m->ShowEnding(); }),
          "ShowEnding");
    // Starts over at once, without opening the replay question first.
    ui::MakeButton(fbox->transform(), ("MMN_Chơi lại"), {.anchor = {0.5f, 0}, .position = {0, 60}, .size = {230, 68}},
                   [m] { if (m) m->RePlayAGame(); }, ui::ButtonStyle::Secondary);
    ui::MakeButton(fbox->transform(), ("MMN_Đóng"), {.anchor = {0.5f, 0}, .position = {260, 60}, .size = {230, 68}},
                   [finishRef] { if (finishRef) finishRef->SetActive(false); }, ui::ButtonStyle::Secondary);
    finish->SetActive(false);

    // The loading screen: her portrait, the bar and the burst when it fills.
    GameObject* loading = Overlay(root, "LoadingPanel", theme::kBackground);
    // The loading screen hides the 3D scene, so it carries its own copy of the background picture.
    Image* wash2 = ui::MakeImage(loading->transform(), art->Get(ArtPiece::Background), {});
    wash2->rectTransform()->Stretch();
    wash2->raycastTarget = false;
    // Unlike the finish panel's groups, this one isn't handed to MainMenu; its AvataSetup works
    // from the chosen girl alone.
    MakePortraitGroup(loading->transform(), *art, "LoadingAvatar", {.position = {0, 110}, .size = {250, 250}}, false, true);
    ui::MakeLabel(loading->transform(), ("MMN_Đang tải"), {.position = {0, -60}, .size = {800, 60}}, 40, theme::kPrimaryDark)->bold = true;
    // The bar only displays progress: it starts empty, ignores the pointer and has its handle
    // hidden. MainMenu reaches it through loadingSlider.
    Slider* bar = ui::MakeSlider(loading->transform(), {.position = {0, -140}, .size = {700, 40}}, 0.0f);
    bar->interactable = false;
    if (bar->handleRect) bar->handleRect->gameObject().SetActive(false);
    Named(bar, "LoadingBar");
    Text* soon = ui::MakeLabel(loading->transform(), ("MMN_Câu chuyện sắp bắt đầu"), {.position = {0, -210}, .size = {900, 50}}, 30,
                               theme::kTextMuted);
    // At 900 units the label would run from edge to edge of the upright canvas, so it narrows to
    // 760.
    ui::Portrait(soon, {.position = {0, -210}, .size = {760, 50}});
    // The burst sits at the bar's full end: the bar reaches x = 350 and the burst is centred at
    // 360. Upright it moves in to 300, so that the 170-wide glow ends at 385, well inside the half
    // width of 450; at 360 it would end at 445.
    RectTransform* fx = ui::MakeRect(loading->transform(), "FxLoad", {.position = {360, -140}, .size = {150, 150}});
    ui::Portrait(fx, {.position = {300, -140}, .size = {150, 150}});
    Image* glow = ui::MakeImage(fx->transform(), art->Get(ArtPiece::Glow), {.size = {170, 170}});
    glow->color = theme::Rgb(0xFFE3A3);
    glow->raycastTarget = false;
    Image* burst = ui::MakeImage(fx->transform(), art->Get(ArtPiece::Heart), {.size = {84, 84}});
    burst->color = theme::kHeart;
    burst->raycastTarget = false;
    fx->gameObject().SetActive(false);
    loading->SetActive(false);

    // The panels are handed over already hidden. The automated player reads panelFinist and
    // loadingPanel as well: a visible finish panel changes which button it presses, and a visible
    // loading panel keeps it waiting.
    menu->panelFinist = finish;
    menu->falseTxt = &falseText->gameObject();
    menu->okTxt = &okText->gameObject();
    menu->avataoOK = ok;
    menu->avataoFALSE = bad;
    menu->panelBg = &bg->gameObject();
    menu->panelGirl = &girlPanel->gameObject();
    menu->loadingPanel = loading;
    menu->loadingSlider = bar;
    menu->fxLoad = &fx->gameObject();
    return menu;
}

}  // namespace kemora
