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
    look_ = b->photoShown() ? Look::Photo : Look::Hidden;
    if (Canvas* c = canvas.get()) c->SetEnabled(look_ != Look::Hidden && b->canShow);
    if (look_ == Look::Hidden) return;
    b->heightOffset = photoOffset;
    b->transform().localScale = glm::vec3(photoHeight / kFaceLabelUnits);
}

}  // namespace kemora
