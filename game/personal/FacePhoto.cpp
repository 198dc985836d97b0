#include "game/personal/FacePhoto.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/personal/AvatarBillboard.h"
#include "game/personal/GetName.h"
#include "game/progress/KemoraData.h"

namespace kemora {

FacePlace FacePhoto::PlaceOf(const RectTransform& h, glm::vec2 labelSize) {
    FacePlace p;
    const glm::vec3 s = h.transform().localScale;
    const glm::vec2 size = h.sizeDelta * glm::vec2(std::abs(s.x), std::abs(s.y));
    // The holder's pivot at its anchor plus the anchored position; its centre from the pivot.
    const glm::vec2 pivotAt = (h.anchorMin - 0.5f) * labelSize + h.anchoredPosition;
    p.centre = pivotAt + (glm::vec2(0.5f) - h.pivot) * size;
    p.side = std::max(size.x, size.y);
    return p;
}

void FacePhoto::Compose(const Sprite& photo, const FacePlace& place) {
    const FaceArt* art = FaceArtFor(slot);
    if (!art || !photo.texture()) return;
    std::vector<std::uint8_t> px = ComposeFace(*art, *photo.texture(), photo.rect(), place, false, resolution);
    if (composite_ && composite_->texture()) composite_->texture()->SetPixels(resolution, resolution, std::move(px));
    else composite_ = Sprite::FromPixels(resolution, resolution, std::move(px), "face-photo");
    ++composed_;
}

void FacePhoto::Update() {
    Image* src = source.get();
    Image* b = back.get();
    Image* f = face.get();
    Image* fr = front.get();
    // The label's slot (the menu girl's label follows the chosen girl).
    if (const auto* name = GetComponent<GetName>()) {
        slot = name->avatars;
        // A girl's label shows the current girl's photo: her art too.
        if (name->isgetGirls && !name->AlonMAN && !name->otherAVT)
            slot = static_cast<Avatar>(static_cast<int>(KemoraData::GetGirType()) + 1);
    }
    const FaceArt* art = FaceArtFor(slot);
    if (!src || !b || !f || !fr || !art) {
        // No art for this character: the holder's image shows the photo as it is.
        if (src) src->color.a = 1.0f;
        for (Image* i : {b, f, fr})
            if (i) i->SetEnabled(false);
        showing_ = false;
        return;
    }
    src->color.a = 0.0f;  // the source only: what shows is the composite
    AvatarBillboard* bb = board.get();
    Sprite* photo = src->sprite.get();
    // A photo: display on, and the label put a picture other than the placeholder in.
    const bool hasPhoto = bb && bb->canShow && photo && photo != placeholder.get() && src->enabled();
    const bool frameOn = !frame || frame->enabled();
    b->SetEnabled(hasPhoto && frameOn);
    fr->SetEnabled(hasPhoto && frameOn);
    f->SetEnabled(hasPhoto);
    showing_ = hasPhoto;
    if (!hasPhoto) return;
    const auto* holder = src->transform().parent() ? src->transform().parent()->gameObject().GetComponent<RectTransform>() : nullptr;
    const auto* label = holder && holder->transform().parent()
                            ? holder->transform().parent()->gameObject().GetComponent<RectTransform>() : nullptr;
    if (!holder || !label) return;
    const FacePlace place = PlaceOf(*holder, label->sizeDelta);
    const Texture2D* tex = photo->texture();
    const std::uint32_t version = tex ? tex->version() : 0;
    if (photo != lastPhoto_ || tex != lastTexture_ || version != lastVersion_ || place.centre != lastPlace_.centre ||
        place.side != lastPlace_.side || !composite_) {
        Compose(*photo, place);
        lastPhoto_ = photo;
        lastTexture_ = tex;
        lastVersion_ = version;
        lastPlace_ = place;
    }
    f->SetSprite(composite_.get());
}

void FacePhoto::LateUpdate() {
    // After the billboard's own late step (it was added first), so the mirror is this frame's.
    Image* f = face.get();
    AvatarBillboard* bb = board.get();
    if (!f || !bb || !showing_) return;
    auto* rt = f->GetComponent<RectTransform>();
    if (!rt) return;
    float s = 0;
    const GameObject* head = bb->headBone.get();
    const Camera* cam = bb->cam.get();
    if (head && cam) {
        const glm::vec3 fwd = head->transform().forward();
        s = std::clamp(glm::dot(fwd, cam->transform().right()), -1.0f, 1.0f);
        // The label mirrors with the body's facing: the slide is in its own (mirrored) units.
        if (const RectTransform* label = bb->imageAvatar.get(); label && label->transform().localScale.x < 0) s = -s;
    }
    turn_ = s;
    rt->anchoredPosition.x = s * turnShift;
    rt->transform().localScale.x = 1.0f - turnNarrow * std::abs(s);
}

}  // namespace kemora
