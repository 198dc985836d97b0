// The billboard tree, shared by the story characters and the layout editor's preview.
#include "scenes/personal/FaceBillboard.h"

#include <memory>

#include "engine/core/World.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Theme.h"
#include "game/personal/AvatarBillboard.h"
#include "game/personal/FaceArt.h"
#include "game/personal/FacePhoto.h"
#include "game/personal/GetName.h"
#include "scenes/personal/DefaultAvatars.h"
#include "scenes/personal/FaceTag.h"

namespace kemora {

namespace {

Image* ArtLayer(World& w, GameObject& label, const char* name, Sprite* sprite) {
    GameObject* o = w.CreateObject(name, &label.transform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->sizeDelta = {kFaceArtUnits, kFaceArtUnits};
    rt->anchoredPosition = {0, kFaceArtCentreY};
    auto* im = o->AddComponent<Image>();
    im->raycastTarget = false;
    im->SetSprite(sprite);
    im->SetEnabled(false);  // FacePhoto shows them with a photo
    return im;
}

// The character's face art after the photo holder, and the FacePhoto that draws into it.
void AddFaceArt(World& w, GameObject& label, AvatarBillboard& board, const FaceBillboardSpec& spec) {
    const FaceArt* art = FaceArtFor(spec.slot);
    auto* fp = label.AddComponent<FacePhoto>();
    fp->slot = spec.slot;
    fp->board = &board;
    fp->frame = label.GetComponent<Image>();
    fp->source = label.transform().GetChild(0)->GetChild(0)->gameObject().GetComponent<Image>();
    fp->placeholder = DefaultAvatar(spec.slot);
    fp->back = ArtLayer(w, label, "FaceBack", art ? art->headSprite.get() : nullptr);
    fp->face = ArtLayer(w, label, "FacePhoto", nullptr);
    fp->front = ArtLayer(w, label, "FaceFront", art ? art->frontSprite.get() : nullptr);
}

// display root -> label -> holder -> photo under `top`; returns the label.
GameObject* BuildTree(World& w, GameObject& top, const FaceBillboardSpec& spec) {
    GameObject* root = w.CreateObject("Display", &top.transform());
    root->AddComponent<RectTransform>()->Stretch();
    GameObject* label = w.CreateObject("Label", &root->transform());
    auto* lrt = label->AddComponent<RectTransform>();
    lrt->sizeDelta = {kFaceLabelUnits, kFaceLabelUnits};
    // The frame image: with the character's face art it draws nothing itself (the art is the
    // frame, FacePhoto shows it while this image is enabled); without art, a white mat with a
    // rose rim around the round photo.
    auto* frame = label->AddComponent<Image>();
    frame->raycastTarget = false;
    if (FaceArtFor(spec.slot)) {
        frame->color = glm::vec4(0.0f);
    } else {
        frame->color = glm::vec4(1, 1, 1, 0.95f);
        frame->circle = true;
        frame->outlineColor = theme::kPrimary;
        frame->outlineWidth = 0.6f;
    }

    GameObject* holder = w.CreateObject("PhotoHolder", &label->transform());
    auto* hrt = holder->AddComponent<RectTransform>();
    // Anchored so that the base offsets land on the label's centre.
    // With face art the base lands a little lower, where the face's eyes are (kFacePhotoDrop).
    const float drop = FaceArtFor(spec.slot) ? kFacePhotoDrop : 0.0f;
    hrt->anchorMin = hrt->anchorMax = {0.5f - AvatarBillboard::kBaseX / kFaceLabelUnits,
                                       0.5f - (AvatarBillboard::kBaseY + drop) / kFaceLabelUnits};
    hrt->sizeDelta = {6.5f, 6.5f};
    hrt->anchoredPosition = {AvatarBillboard::kBaseX, AvatarBillboard::kBaseY};
    holder->transform().localScale = glm::vec3(AvatarBillboard::kBaseScale);
    GameObject* photoObj = w.CreateObject("Photo", &holder->transform());
    photoObj->AddComponent<RectTransform>()->Stretch();
    auto* photo = photoObj->AddComponent<Image>();
    photo->circle = true;
    photo->preserveAspect = false;
    photo->raycastTarget = false;
    // Until a photo arrives the man's, the girl's and AlonMan's labels show their painted
    // default picture; a side character's label hides its image.
    photo->color = glm::vec4(1.0f);
    photo->SetSprite(DefaultAvatar(spec.slot));

    auto* name = label->AddComponent<GetName>();
    name->avatars = spec.slot;
    name->avatar = photo;
    name->isgetGirls = spec.girl;
    name->AlonMAN = spec.alonMan;
    name->otherAVT = spec.side;
    return label;
}

}  // namespace

AvatarBillboard* AddFaceBillboard(World& w, GameObject& character, GameObject* headBone,
                                  GameObject* bodyRoot, const FaceBillboardSpec& spec) {
    GameObject* b = w.CreateObject("AvatarBillboard", &character.transform());
    auto* canvas = b->AddComponent<Canvas>();
    canvas->renderMode = RenderMode::WorldSpace;
    canvas->worldSize = {kFaceLabelUnits, kFaceLabelUnits};
    canvas->sortingOrder = -1;  // under the speech bubbles and the level interface
    b->AddComponent<RectTransform>();
    b->transform().localScale = glm::vec3(spec.photoHeight / kFaceLabelUnits);
    GameObject* label = BuildTree(w, *b, spec);
    auto* board = b->AddComponent<AvatarBillboard>();
    board->avatar = spec.slot;
    board->headBone = headBone;
    board->bodyRoot = bodyRoot;
    board->isAlonman = spec.alonMan;
    board->imageAvatar = label->GetComponent<RectTransform>();
    board->heightOffset = spec.photoOffset;
    // On the head itself: world canvases draw over the meshes anyway, and under a perspective
    // camera (the menu) a push along the view would move the face off the head.
    board->distanceFromCamera = 0.0f;
    auto* tag = b->AddComponent<FaceTag>();
    tag->board = board;
    tag->canvas = canvas;
    tag->photo = label->transform().GetChild(0)->GetChild(0)->gameObject().GetComponent<Image>();
    tag->photoHeight = spec.photoHeight;
    tag->photoOffset = spec.photoOffset;
    AddFaceArt(w, *label, *board, spec);
    return board;
}

AvatarBillboard* AddPreviewBillboard(World& w, Transform& parent, GameObject* headBone,
                                     const FaceBillboardSpec& spec, float pixels) {
    GameObject* b = w.CreateObject("PreviewBillboard", &parent);
    auto* canvas = b->AddComponent<Canvas>();
    canvas->sortingOrder = 120;  // over the settings panel
    b->AddComponent<RectTransform>();
    GameObject* label = BuildTree(w, *b, spec);
    // The display root carries the preview's place and size on the screen.
    auto* root = label->transform().parent()->gameObject().GetComponent<RectTransform>();
    root->anchorMin = root->anchorMax = {0.5f, 0.5f};
    root->sizeDelta = {kFaceLabelUnits, kFaceLabelUnits};
    root->anchoredPosition = {260, 60};
    root->transform().localScale = glm::vec3(pixels / kFaceLabelUnits);
    auto* board = b->AddComponent<AvatarBillboard>();
    board->avatar = spec.slot;
    board->headBone = headBone;
    board->isAlonman = spec.alonMan;
    board->imageAvatar = label->GetComponent<RectTransform>();
    board->heightOffset = 0;
    board->distanceFromCamera = 0;
    AddFaceArt(w, *label, *board, spec);
    return board;
}

}  // namespace kemora
