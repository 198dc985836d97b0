// The painted pictures shown where a character has no photo of its own: the man's, each girl's
// (her menu portrait cut round) and AlonMan's. They live for the whole run, like the photo cache.
#pragma once
#include "game/progress/Avatar.h"

namespace kemora {

class Sprite;

// The default avatar of a slot; none for the side characters, which show nothing without a photo.
Sprite* DefaultAvatar(Avatar slot);

}  // namespace kemora
