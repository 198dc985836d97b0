// Still-image decoding (JPEG through TurboJPEG, PNG through libspng) to RGBA8, with an optional
// size cap, and PNG encoding. Untrusted bytes are safe: failures give no image and one error line.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kemora {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

enum class ImageFormat { Unknown, Png, Jpeg };

class ImageCodec {
public:
    // Images whose header claims more pixels than this are refused before any pixel allocation.
    static constexpr std::uint64_t kMaxPixels = 50'000'000;

    // Tells the format from the leading bytes; the file name plays no part.
    static ImageFormat Sniff(std::span<const std::uint8_t> bytes);

    // Decodes a PNG or JPEG. With maxSize > 0 an image whose longer side exceeds maxSize is scaled
    // down, keeping its aspect ratio, so that the longer side is maxSize; smaller images keep
    // their size. Truncated, corrupt, oversized or unknown input: nothing, and one error log line.
    static std::optional<Bitmap> Decode(std::span<const std::uint8_t> bytes, int maxSize = 0);
    // Reads the file and decodes it; a missing or unreadable file also logs one error line.
    static std::optional<Bitmap> DecodeFile(const std::string& path, int maxSize = 0);

    // Encodes RGBA8 pixels as PNG; empty (and one error line) when the input is inconsistent.
    static std::vector<std::uint8_t> EncodePng(std::span<const std::uint8_t> rgba, int width,
                                               int height);

    // Area-averaging downscale to fit maxSize on the longer side (alpha-weighted so transparent
    // pixels do not darken the edges). Images already within the cap are returned unchanged.
    static Bitmap Downscale(const Bitmap& image, int maxSize);
    // The size an image of width x height gets under the cap (3000x2000, 1024 -> 1024x683).
    static void FitSize(int width, int height, int maxSize, int& outWidth, int& outHeight);
};

}  // namespace kemora
