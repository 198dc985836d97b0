// Runs before the billboard's late follow step, so the offset it sets is used the same frame.
#include "scenes/personal/FaceTag.h"

#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/personal/AvatarBillboard.h"
#include "scenes/personal/FaceBillboard.h"

namespace kemora {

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
    b->heightOffset = asPhoto ? photoOffset : tagOffset;
    b->transform().localScale = glm::vec3((asPhoto ? photoHeight : tagHeight) / kFaceLabelUnits);
}

}  // namespace kemora
