// The phone gallery picker and its image loader. There is no phone gallery on this platform, so
// the desktop file dialog stands in for it (KEMORA_PICK_FILE selects a file in tests); the loader
// keeps the gallery's rules: decoded to RGBA, scaled down so neither side exceeds the maximum.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/render/Sprite.h"

namespace kemora {

class GalleryPicker {
public:
    GalleryPicker() = delete;

    // Asks for one image; `callback` runs later on the main loop with its path, or with an
    // empty path when nothing was chosen. `mime` such as "image/*" picks the filter.
    static void GetImageFromGallery(std::function<void(const std::string&)> callback,
                                    const std::string& title, const std::string& mime);
    // Loads the image at `path`, capped to maxSize pixels on its longer side (0: no cap);
    // nothing when it cannot be read or decoded (the decoder logged why). With `keepPng` the
    // texture also carries its pixels as a PNG file (Texture2D::TakePng), encoded while the
    // photo was decoded, for a caller that stores the photo.
    static std::shared_ptr<Texture2D> LoadImageAtPath(const std::string& path, int maxSize,
                                                      bool keepPng = false);
};

}  // namespace kemora
