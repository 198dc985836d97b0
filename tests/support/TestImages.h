// Test pictures: a face-like RGBA bitmap of any size, encoded as JPEG (TurboJPEG) or PNG, and
// small file helpers for tests that write and compare image files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/services/ImageCodec.h"

namespace kemora::testimg {

// A round skin-coloured face with eyes and a smile on a coloured background; `hue` 0..5 picks
// the background so two pictures can be told apart by their pixels.
Bitmap Face(int width, int height, int hue = 0);
std::vector<std::uint8_t> Jpeg(const Bitmap& image, int quality = 90);
std::vector<std::uint8_t> Png(const Bitmap& image);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFile(const std::string& path);

}  // namespace kemora::testimg
