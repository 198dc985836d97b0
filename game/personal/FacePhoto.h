// Draws a face billboard's photo inside the character's own face art: the head behind (with a
// blank face), the photo cut to the face's shape, the hair that lies over the face in front.
// It sits on the billboard's label beside the photo holder and reads what the billboard tree
// already carries: the photo the label put in the holder's image, the holder's layout (the
// player's scale and offset) and the frame switch (the label's frame image; off shows the cut
// photo alone). The holder's own image stays the source and is not drawn while the art is
// there. The cut photo follows the head's turn: it slides toward where the head looks and
// narrows a little, inside the hairline, within the billboard's lean.
#pragma once
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/personal/FaceArt.h"
#include "game/progress/Avatar.h"

namespace kemora {

class AvatarBillboard;
class Image;
class RectTransform;
class Sprite;

class FacePhoto : public Component {
public:
    Avatar slot = Avatar::myAvatar;
    Ref<AvatarBillboard> board;
    Ref<Image> source;   // the photo holder's image, filled by the label
    Ref<Image> frame;    // the label's frame image: its enabled state is the frame switch
    Ref<Image> back, face, front;
    Ref<Sprite> placeholder;  // what the holder's image shows without a photo (none for side characters)
    int resolution = 192;         // composite pixels a side
    float turnShift = 0.75f;      // label units the face slides at a full side turn
    float turnNarrow = 0.18f;     // how much narrower it gets then

    // Whether the cut photo is showing, and how many times it was composed (tests).
    bool showing() const { return showing_; }
    int composed() const { return composed_; }
    // The turn in -1..1 the last late step applied (0 when facing the camera).
    float turn() const { return turn_; }

    // Where the photo holder's rectangle lies in the label, in label units about its centre.
    static FacePlace PlaceOf(const RectTransform& holder, glm::vec2 labelSize);

protected:
    void Update() override;
    void LateUpdate() override;

private:
    void Compose(const Sprite& photo, const FacePlace& place);
    std::unique_ptr<Sprite> composite_;
    const Sprite* lastPhoto_ = nullptr;
    const void* lastTexture_ = nullptr;
    std::uint32_t lastVersion_ = 0;
    FacePlace lastPlace_{};
    bool showing_ = false;
    int composed_ = 0;
    float turn_ = 0;
};

}  // namespace kemora
