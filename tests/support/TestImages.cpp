// Face-like test pictures drawn with plain maths, so no binary sample files are needed.
#include "tests/support/TestImages.h"

#include <turbojpeg.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace kemora::testimg {

namespace {
// Pictures are computed pixel by pixel into an RGBA bitmap, which the encoders turn into JPEG or
// PNG bytes in memory and the file helpers write or read back whole. Nothing is random, so equal
// arguments give equal bitmaps.
struct Rgb {
    std::uint8_t r, g, b;
};
constexpr Rgb kBackgrounds[6] = {{120, 180, 230}, {240, 150, 170}, {140, 210, 140},
                                 {250, 210, 120}, {180, 150, 230}, {90, 90, 90}};
}  // namespace

Bitmap Face(int width, int height, int hue) {
    Bitmap b;
    b.width = width;
    b.height = height;
    b.rgba.resize(static_cast<size_t>(width) * height * 4);
    const float cx = width * 0.5f, cy = height * 0.5f;
    const float r = std::min(width, height) * 0.42f;
    // The double remainder keeps negative hues in range: -1 gives -1 + 6 = 5, and 7 gives 1.
    const Rgb bg = kBackgrounds[((hue % 6) + 6) % 6];
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Face units: 0 at the centre and 1 at the rim, so the features scale with the
            // picture.
            const float dx = (x - cx) / r, dy = (y - cy) / r;  // y grows downwards
            Rgb c = bg;
            if (dx * dx + dy * dy < 1.0f) {
                c = {245, 205, 170};  // skin
                // The absolute value folds left onto right, so one test draws both eyes, each
                // about 0.11 in radius.
                const float ex = std::abs(dx) - 0.38f, ey = dy + 0.22f;
                if (ex * ex + ey * ey < 0.012f) c = {40, 30, 30};  // eyes
                // The smile is the lower part of a ring of radius 0.5 and thickness 0.1, centred
                // slightly below the middle.
                const float mr = std::sqrt(dx * dx + (dy - 0.05f) * (dy - 0.05f));
                if (dy > 0.2f && std::abs(mr - 0.5f) < 0.05f) c = {200, 60, 80};  // smile
                if (dy < -0.62f) c = {70, 45, 30};  // hair line
            }
            std::uint8_t* p = &b.rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
    }
    return b;
}

std::vector<std::uint8_t> Jpeg(const Bitmap& image, int quality) {
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Pitch 0 means tightly packed rows; the null output pointer makes TurboJPEG allocate the
    // buffer, hence tjFree after the copy.
    tjCompress2(tj, image.rgba.data(), image.width, 0, image.height, TJPF_RGBA, &out, &size,
                TJSAMP_420, quality, TJFLAG_FASTDCT);
    std::vector<std::uint8_t> bytes(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return bytes;
}

std::vector<std::uint8_t> Png(const Bitmap& image) {
    return ImageCodec::EncodePng(image.rgba, image.width, image.height);
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kemora::testimg
