// Shows a character's photo inside its own portrait where a photo is set: the menu cards, the
// ending panel's pictures and the bubble avatars keep the character's hair and clothes, and the
// face is the photo (cut to the face's shape, under the fringe), as on the face billboard.
// Two ways of learning of the photo:
//   - by slot file (cards): the slot's file through the photo cache, looked at when enabled and
//     twice a second (a stat of the file; it is decoded again only when it changed), so a photo
//     picked or deleted in the settings shows on the next look;
//   - by the image (bubble templates): a label (GetName) puts the photo into the image; the
//     portrait replaces it with the composite, and puts the painted one back when the label
//     puts that back.
#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/progress/Avatar.h"

namespace kemora {

class Image;
class Sprite;

class PhotoPortrait : public Component {
public:
    Ref<Image> image;
    Ref<Sprite> painted;   // the portrait shown without a photo
    Avatar slot = Avatar::G1Avatar;
    bool fromSlotFile = true;
    bool round = false;    // cut to a circle (a round avatar)
    float lookEvery = 0.5f;

    // The composite shown now (none without a photo), and how many were made (tests).
    const Sprite* composite() const { return composite_.get(); }
    int composed() const { return composed_; }
    // Looks at once (tests, and after the settings change a photo).
    void Refresh();

protected:
    void OnEnable() override { wait_ = 0; }
    void Update() override;

private:
    void Show(Sprite* photo);
    std::unique_ptr<Sprite> composite_;
    std::string path_;                 // the slot's file, made once
    long long stamp_ = -1;             // its change time and size when last read (-1: none)
    bool tried_ = false;
    Ref<Sprite> source_;               // the photo drawn in (it may still be decoding: redrawn when it changes)
    unsigned sourceVersion_ = 0;
    int composed_ = 0;
    float wait_ = 0;
};

}  // namespace kemora
