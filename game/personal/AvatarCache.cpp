// Cache lookup decodes the slot file into a 2 x 2 texture that the decoder resizes; an
// undecodable file leaves the placeholder texture and still gets its sprite.
#include "game/personal/AvatarCache.h"

#include <filesystem>

#include "engine/services/ImageCodec.h"

namespace kemora {

std::unordered_map<std::string, std::unique_ptr<Sprite>>& AvatarCache::spriteCache() {
    static std::unordered_map<std::string, std::unique_ptr<Sprite>> cache;
    return cache;
}

Sprite* AvatarCache::Get(const std::string& path) {
    if (path.empty()) return nullptr;
    auto& cache = spriteCache();
    if (auto it = cache.find(path); it != cache.end()) return it->second.get();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;

    auto texture = std::make_shared<Texture2D>(2, 2);
    texture->name = std::filesystem::path(path).filename().string();
    if (std::optional<Bitmap> bmp = ImageCodec::DecodeFile(path))
        texture->SetPixels(bmp->width, bmp->height, std::move(bmp->rgba));
    auto sprite = Sprite::Create(texture,
                                 {0, 0, static_cast<float>(texture->width()),
                                  static_cast<float>(texture->height())},
                                 {0.5f, 0.5f});
    sprite->name = texture->name;
    Sprite* raw = sprite.get();
    cache.emplace(path, std::move(sprite));
    return raw;
}

void AvatarCache::Remove(const std::string& path) {
    auto& cache = spriteCache();
    auto it = cache.find(path);
    if (it == cache.end()) return;
    // The sprite holds the texture's last owner; destroying it releases both, and every
    // Ref to either now reads as none.
    it->second.reset();
    cache.erase(it);
}

void AvatarCache::ClearAll() {
    auto& cache = spriteCache();
    for (auto& [path, sprite] : cache) sprite.reset();
    cache.clear();
}

size_t AvatarCache::Count() { return spriteCache().size(); }

bool AvatarCache::Contains(const std::string& path) { return spriteCache().count(path) != 0; }

}  // namespace kemora
