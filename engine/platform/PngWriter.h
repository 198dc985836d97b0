// Encodes RGBA8 pixels (rows top to bottom) into a PNG file with libspng; used for screen capture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kemora {

// False, with a log line, when encoding or writing fails.
bool WritePngRgba(const std::string& path, int width, int height, const std::uint8_t* rgba);
// Decodes a PNG file to RGBA8 (tests read captures back with it). False when it cannot.
bool ReadPngRgba(const std::string& path, std::vector<std::uint8_t>& rgba, int& width, int& height);

}  // namespace kemora
