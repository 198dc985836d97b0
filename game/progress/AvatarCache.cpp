// Cache lookup decodes the slot file once, with OwnedSprite's decoder: a 2 x 2 texture that the
// decoder resizes; an undecodable file leaves the placeholder texture and still gets its sprite.
#include "game/progress/AvatarCache.h"

#include "game/progress/OwnedSprite.h"

namespace kemora {

std::unordered_map<std::string, std::unique_ptr<Sprite>>& AvatarCache::spriteCache() {
    static std::unordered_map<std::string, std::unique_ptr<Sprite>> cache;
    return cache;
}

Sprite* AvatarCache::Get(const std::string& path) {
    if (path.empty()) return nullptr;
    auto& cache = spriteCache();
    if (auto it = cache.find(path); it != cache.end()) return it->second.get();
    std::unique_ptr<Sprite> sprite = OwnedSprite::DecodeFile(path);
    if (!sprite) return nullptr;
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
