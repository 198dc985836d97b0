// Sizes and places a world face billboard for what it shows: with a photo, a face the size of
// the head on the head's place; without one, a small round avatar tag floating above the head
// (the man's, the girl's and AlonMan's default pictures); with nothing to show, nothing drawn.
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
    float tagHeight = 0.36f;    // world height of the label as a tag
    float tagOffset = 0.75f;    // head bone to the tag's centre, clear of the hair
    bool hideWithoutPhoto = false;  // the menu girl shows her own face, no tag

    enum class Look { Hidden, Photo, Tag };
    Look look() const { return look_; }

protected:
    void Update() override;

private:
    Look look_ = Look::Hidden;
};

}  // namespace kemora
