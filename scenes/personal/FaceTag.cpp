// Runs before the billboard's late follow step, so the offset it sets is used the same frame.
#include "scenes/personal/FaceTag.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/personal/AvatarBillboard.h"
#include "scenes/personal/FaceBillboard.h"

namespace kemora {

namespace {
constexpr float kTagViewHalf = 2.85f;  // the view half height a tag has its own size in
}

void FaceTag::Update() {
    AvatarBillboard* b = board.get();
    if (!b) return;
    const Image* im = photo.get();
    const bool picture = im && im->enabled() && im->sprite && !im->sprite.expired();
    if (b->photoShown()) look_ = Look::Photo;
    else if (picture && !hideWithoutPhoto) look_ = Look::Tag;
    else look_ = Look::Hidden;
    if (Canvas* c = canvas.get()) c->SetEnabled(look_ != Look::Hidden && b->canShow);
    if (look_ == Look::Hidden) return;
    const bool asPhoto = look_ == Look::Photo;
    if (asPhoto) {
        b->heightOffset = photoOffset;
        b->transform().localScale = glm::vec3(photoHeight / kFaceLabelUnits);
        return;
    }
    // A tag keeps its size on screen in a closer shot (it shrinks with the view, as the speech
    // bubbles do), its foot staying just over the hair.
    const Camera* cam = Camera::main();
    const float k = cam && cam->orthographic ? std::clamp(cam->viewHalfHeight() / kTagViewHalf, 0.2f, 1.0f) : 1.0f;
    b->heightOffset = tagOffset - 0.5f * tagHeight * (1.0f - k);
    b->transform().localScale = glm::vec3(tagHeight * k / kFaceLabelUnits);
}

}  // namespace kemora
