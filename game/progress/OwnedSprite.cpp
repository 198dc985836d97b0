// Photo decoding into a sprite, for the avatar cache and for widgets that bypass it, and the
// component that keeps a widget's own sprite.
#include "game/progress/OwnedSprite.h"

#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/services/ImageCodec.h"
#include "engine/ui/Graphic.h"

namespace kemora {

void OwnedSprite::Give(Image* im, std::unique_ptr<Sprite> s) {
    if (!im || !s) return;
    OwnedSprite* keeper = im->gameObject().GetComponent<OwnedSprite>();
    if (!keeper) keeper = im->gameObject().AddComponent<OwnedSprite>();
    im->SetSprite(s.get());
    keeper->sprite = std::move(s);  // the previous one, if any, is released here
}

std::unique_ptr<Sprite> OwnedSprite::DecodeFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    auto texture = std::make_shared<Texture2D>(2, 2);
    texture->name = std::filesystem::path(path).filename().string();
    if (std::optional<Bitmap> bmp = ImageCodec::DecodeFile(path, ImageCodec::DisplayMaxSize()))
        texture->SetPixels(bmp->width, bmp->height, std::move(bmp->rgba));
    auto sprite = Sprite::Create(texture,
                                 {0, 0, static_cast<float>(texture->width()),
                                  static_cast<float>(texture->height())},
                                 {0.5f, 0.5f});
    sprite->name = texture->name;
    return sprite;
}

}  // namespace kemora
