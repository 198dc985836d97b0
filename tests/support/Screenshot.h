// A screenshot read back for pixel checks in the window tests.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/platform/PngWriter.h"

namespace kemora {

struct Shot {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    bool Load(const std::string& png) { return ReadPngRgba(png, rgba, w, h); }
    glm::ivec3 At(int x, int y) const {
        const std::uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
};

}  // namespace kemora
