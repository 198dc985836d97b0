// The process-wide photo sprite cache: one decoded sprite per slot file path, owned here for
// the whole run. Readers only refer to the sprites (Ref<Sprite> in widgets), so an evicted
// sprite reads as none everywhere and is never drawn again.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/Sprite.h"

namespace kemora {

class AvatarCache {
public:
    AvatarCache() = delete;

    // The sprite for the file at `path`, decoding it the first time; none for an empty path or
    // a missing file (nothing is cached then, so a file written later is found).
    static Sprite* Get(const std::string& path);
    // Evicts and destroys the entry for `path`, if any.
    static void Remove(const std::string& path);
    // Destroys every cached sprite and its texture.
    static void ClearAll();
    static size_t Count();
    static bool Contains(const std::string& path);

private:
    static std::unordered_map<std::string, std::unique_ptr<Sprite>>& spriteCache();
};

}  // namespace kemora
