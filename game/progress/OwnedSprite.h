// Keeps a sprite alive for an image widget that was given its own freshly decoded photo (the
// direct, uncached readers): the sprite lives as long as the widget's object, and giving the
// widget a new one releases the previous one.
#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"

namespace kemora {

class Image;

class OwnedSprite : public Component {
public:
    std::unique_ptr<Sprite> sprite;

    // Shows `s` in `im`; the widget's object keeps it from now on.
    static void Give(Image* im, std::unique_ptr<Sprite> s);
    // Decodes the file into a new whole-texture sprite with a centre pivot; none when the file
    // is missing. An undecodable file gives the 2 x 2 placeholder texture. The file stays as it
    // is on disk; what is uploaded is reduced to ImageCodec::DisplayMaxSize() on its longer side.
    static std::unique_ptr<Sprite> DecodeFile(const std::string& path);
};

}  // namespace kemora
