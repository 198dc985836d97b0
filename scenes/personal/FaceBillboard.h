// Builds a face billboard tree on a character: billboard (world-space canvas) -> display root
// -> label (GetName + frame) -> photo holder -> photo. The same tree, on a screen canvas, is
// the layout editor's preview.
#pragma once
#include "game/progress/Avatar.h"

namespace kemora {

class AvatarBillboard;
class GameObject;
class Transform;
class World;

struct FaceBillboardSpec {
    Avatar slot = Avatar::myAvatar;
    bool girl = false;     // the label shows the current girl
    bool alonMan = false;  // AlonMan's own layout and label
    bool side = false;     // a side character (photo only, own layout)
    // World billboards: the label's height and its centre above the head bone, as a face on
    // the head (with a photo); see FaceTag.
    float photoHeight = 0.75f;
    float photoOffset = 0.25f;
};

// The label is 10 x 10 canvas units; the photo holder's base layout (scale 1.32 at
// (-3.679531, 1.907)) puts a 6.5-unit photo, 8.58 units once scaled, in the middle of it. After
// the holder come the character's face art (FacePhoto, FaceArt.h): the head behind, the photo
// cut to the face's shape, the hair in front, 16 units square and 2.4 below the label's centre.
constexpr float kFaceLabelUnits = 10.0f;

// A billboard for `character`, following `headBone` (whose first child is the 3D head), with
// a FaceTag that sizes it.
AvatarBillboard* AddFaceBillboard(World& world, GameObject& character, GameObject* headBone,
                                  GameObject* bodyRoot, const FaceBillboardSpec& spec);
// Builds the same tree under a UI parent (a screen canvas), scaled to `pixels` canvas units.
AvatarBillboard* AddPreviewBillboard(World& world, Transform& parent, GameObject* headBone,
                                     const FaceBillboardSpec& spec, float pixels);

}  // namespace kemora
