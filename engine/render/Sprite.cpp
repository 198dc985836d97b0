// Texture and sprite objects; registration makes Ref<Sprite> work.
#include "engine/render/Sprite.h"

namespace kemora {

// A texture's pixels sit in a shared constant buffer that is replaced whole, never edited in
// place; a replacement raises the version and forgets the kept PNG. The constructor starts with
// opaque white and counts a negative side as zero. Both pixel factories build a texture, fill it
// and hand it to Create, which registers the sprite and shares ownership of the texture.
Texture2D::Texture2D(int width, int height)
    : width_(width),
      height_(height),
      pixels_(std::make_shared<const std::vector<uint8_t>>(static_cast<size_t>(std::max(width, 0)) *
                                                               static_cast<size_t>(std::max(height, 0)) * 4,
                                                           uint8_t(255))) {
    ObjectTable::Register(this);
}

void Texture2D::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
    // Makes the buffer match the size: 2 by 2 needs 16 bytes, so missing ones become zero and
    // surplus ones are cut.
    rgba.resize(static_cast<size_t>(width) * height * 4);
    width_ = width;
    height_ = height;
    pixels_ = std::make_shared<const std::vector<uint8_t>>(std::move(rgba));
    png_ = {};
    version_++;
}

void Texture2D::SharePixels(int width, int height, std::shared_ptr<const std::vector<uint8_t>> rgba) {
    // A refused buffer also leaves the version alone, so nothing signals a new upload.
    if (!rgba || width < 0 || height < 0 || rgba->size() < static_cast<size_t>(width) * height * 4) return;
    width_ = width;
    height_ = height;
    pixels_ = std::move(rgba);
    png_ = {};
    version_++;
}

std::unique_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, glm::vec4 rect,
                                       glm::vec2 pivot) {
    auto s = std::unique_ptr<Sprite>(new Sprite);
    ObjectTable::Register(s.get());
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->pivot_ = pivot;
    return s;
}

std::unique_ptr<Sprite> Sprite::FromPixels(int width, int height, std::vector<uint8_t> rgba,
                                           const std::string& name) {
    auto tex = std::make_shared<Texture2D>(width, height);
    tex->SetPixels(width, height, std::move(rgba));
    tex->name = name;
    auto sprite = Create(tex, {0, 0, static_cast<float>(width), static_cast<float>(height)}, {0.5f, 0.5f});
    sprite->name = name;
    return sprite;
}

std::unique_ptr<Sprite> Sprite::FromSharedPixels(int width, int height,
                                                 std::shared_ptr<const std::vector<uint8_t>> rgba,
                                                 const std::string& name) {
    // Starts empty, so if SharePixels refuses the buffer the texture stays 0 by 0, and the
    // sprite's rectangle below follows that real size instead of the requested one.
    auto tex = std::make_shared<Texture2D>(0, 0);
    tex->SharePixels(width, height, std::move(rgba));
    tex->name = name;
    auto sprite = Create(tex, {0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())},
                         {0.5f, 0.5f});
    sprite->name = name;
    return sprite;
}

}  // namespace kemora
