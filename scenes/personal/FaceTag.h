// Sizes and places a world face billboard for what it shows: with a photo, a face the size of
// the head on the head's place; without one, nothing is drawn (the character's own head shows,
// and the bubble beside it carries the avatar: no coin floats over the head to repeat it).
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class AvatarBillboard;
class Canvas;
class Image;

class FaceTag : public Component {
public:
    Ref<AvatarBillboard> board;
    Ref<Canvas> canvas;
    Ref<Image> photo;
    float photoHeight = 0.75f;  // world height of the label when the photo replaces the head
    float photoOffset = 0.25f;  // head bone to head centre

    enum class Look { Hidden, Photo };
    Look look() const { return look_; }

protected:
    void Update() override;

private:
    Look look_ = Look::Hidden;
};

}  // namespace kemora
