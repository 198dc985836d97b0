// A character's own face art, rendered from its model (tools/portraits): the head with a blank
// face, the shape of the face a photo is cut to, and the hair that lies over the face. A photo
// set for the character is drawn inside this art, so a photographed face reads as that
// character's face: on the face billboard, the menu cards, the bubbles and the memories.
//
// Frames, in head radii R about the head's centre: the face art covers a square of side 4R
// centred 0.5R below the head's centre. The billboard's label (10 units) is 2.5R high and
// centred 0.1R above the head's centre, so in label units the art is 16 units square, centred
// 2.4 units below the label's centre.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "game/progress/Avatar.h"

namespace kemora {

class Sprite;
class Texture2D;

struct FaceFrame {
    float radius = 0.3f;     // head radius
    float artSide = 1.2f;    // world units
    float artCentreY = -0.15f;  // from the head's centre
};
// The frame of a head whose centre is `headCentre` above the head bone (0.8 R).
FaceFrame FaceFrameFor(float headCentre);

inline constexpr float kFaceArtUnits = 16.0f;     // side, in billboard label units
inline constexpr float kFaceArtCentreY = -2.4f;   // below the label's centre

struct FaceArt {
    int size = 0;  // square, RGBA rows top to bottom
    std::shared_ptr<const std::vector<std::uint8_t>> head, mask, front;
    // The head and the front hair as sprites for the billboard's layers (kept for the run).
    std::shared_ptr<Sprite> headSprite, frontSprite;
    bool ok() const { return size > 0 && head && mask && front; }
};

// Reads NAME_head.png, NAME_facemask.png and NAME_hairfront.png from `dir`: all three square
// and of one size, else no art and `why` says which file and what is wrong, in one line.
FaceArt ReadFaceArt(const std::string& dir, const std::string& name, std::string& why);

// The character file whose art stands for a slot ("AnNhien" for G1Avatar, ...).
const char* FaceArtName(Avatar slot);
// The art of a slot, read once from content/portraits (none when the files are missing or
// broken: a line in the log, and callers show the photo as before).
const FaceArt* FaceArtFor(Avatar slot);
// The head-and-shoulders portrait of a slot (content/portraits/NAME.png), made once and kept
// for the run; none when missing.
Sprite* PortraitFor(Avatar slot);

// Where the photo lies in the art's frame: its centre and size in label units (the photo
// holder's rectangle) — the layout the player set.
struct FacePlace {
    glm::vec2 centre{0.0f};
    float side = 8.58f;
};
// A photo is drawn this much larger than its holder's square, about the same centre: at the
// base layout the middle of a portrait (where a face is) fills the face, not the whole picture
// with its background. The player's scale and offsets move and size it from there.
inline constexpr float kFacePhotoZoom = 1.25f;
// Where the base layout puts the photo's centre with face art, below the label's centre (label
// units): a portrait's eyes, about 40% down it, then meet the model's eye line.
inline constexpr float kFacePhotoDrop = 1.8f;

// The head-and-shoulders portraits' frame, in head radii about the head's centre: a square of
// side 3.1 R centred 0.3 R below it (tools/portraits renders them so).
inline constexpr float kBustSideRadii = 3.1f;
inline constexpr float kBustCentreRadii = -0.3f;

// `portrait` (w x h RGBA, a head-and-shoulders portrait in the frame above, any background)
// with the photo cut to the face's shape and the hair over the face drawn on it; `round` also
// cuts it to a circle (bubble avatars).
std::vector<std::uint8_t> PhotoIntoPortrait(const FaceArt& art, const Texture2D& photo, glm::vec4 photoRect,
                                            const FacePlace& place, const std::vector<std::uint8_t>& portrait, int w,
                                            int h);

// The photo holder's place that the stored layout of a slot gives (the billboard's own
// reckoning: scale + 1.32 of a 6.5-unit square, offsets from the face's eye line).
FacePlace StoredFacePlace(Avatar slot);

// The photo cut to the face's shape, `out` pixels square over the art's frame (RGBA, straight
// alpha), the photo covering its square place without stretching (a wide or tall photo is
// cropped to its middle). With `withArt` the head behind and the hair in front are drawn too.
std::vector<std::uint8_t> ComposeFace(const FaceArt& art, const Texture2D& photo, glm::vec4 photoRect,
                                      const FacePlace& place, bool withArt, int out);

}  // namespace kemora
