// Importing big and odd camera photos through the pickers, with every allocation of the process
// counted: 54 and 108 MP JPEGs and a 56 MP PNG come in at no more than 1024 px without the
// process growing by 64 MiB, a CMYK JPEG shows its colours, a 20000 x 1000 PNG gets a capped
// texture, a short file claiming 7000 x 7000 fails before it costs 8 MiB, and a phone portrait
// stored sideways with an EXIF orientation stands upright. A phone pick's slot file holds exactly
// the pixels shown. Fixtures are written at run time,
// row by row, so the test itself never holds a big image either.
#include <malloc.h>
#include <spng.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

// jpeglib.h wants size_t and FILE first.
#include <jpeglib.h>

#include "engine/services/GalleryPicker.h"
#include "engine/services/ImageCodec.h"
#include "tests/game/personal/PersonalFixture.h"

// ---- A counting hook over the allocator: every malloc of the process (decoders included). ----
extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {
std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};

void Note(long long delta) {
    const long long now = gLive.fetch_add(delta, std::memory_order_relaxed) + delta;
    long long peak = gPeak.load(std::memory_order_relaxed);
    while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
long long Usable(void* p) { return p ? static_cast<long long>(malloc_usable_size(p)) : 0; }
}  // namespace

extern "C" {
void* malloc(size_t n) noexcept {
    void* p = __libc_malloc(n);
    Note(Usable(p));
    return p;
}
void free(void* p) noexcept {
    Note(-Usable(p));
    __libc_free(p);
}
void* calloc(size_t n, size_t size) noexcept {
    void* p = __libc_calloc(n, size);
    Note(Usable(p));
    return p;
}
void* realloc(void* old, size_t n) noexcept {
    const long long before = Usable(old);
    void* p = __libc_realloc(old, n);
    if (p) Note(Usable(p) - before);
    else if (n == 0) Note(-before);
    return p;
}
void* memalign(size_t align, size_t n) noexcept {
    void* p = __libc_memalign(align, n);
    Note(Usable(p));
    return p;
}
void* aligned_alloc(size_t align, size_t n) noexcept { return memalign(align, n); }
int posix_memalign(void** out, size_t align, size_t n) noexcept {
    void* p = memalign(align, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}

namespace kemora {
namespace {

namespace fs = std::filesystem;
using RowFn = std::function<void(int y, std::uint8_t* row)>;  // fills one row of RGB (or CMYK)

// What the process allocates at its worst while `work` runs, above what it held before.
long long PeakAbove(const std::function<void()>& work) {
    const long long base = gLive.load();
    gPeak = base;
    work();
    return gPeak.load() - base;
}

// A photo-like row: smooth colour fields with fine grain.
void PlasmaRow(int w, int h, int y, std::uint8_t* row) {
    for (int x = 0; x < w; ++x) {
        const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
        const int grain = static_cast<int>((x * 2654435761u + y * 40503u) >> 28) - 8;
        row[x * 3 + 0] = static_cast<std::uint8_t>(std::clamp(int(128 + 90 * std::sin(6 * u + 2 * v)) + grain, 0, 255));
        row[x * 3 + 1] = static_cast<std::uint8_t>(std::clamp(int(128 + 90 * std::sin(5 * v - 3 * u)) + grain, 0, 255));
        row[x * 3 + 2] = static_cast<std::uint8_t>(std::clamp(int(128 + 90 * std::cos(4 * (u + v))) + grain, 0, 255));
    }
}

// Writes a JPEG row by row; `components` 3 (RGB) or 4 (Adobe CMYK, inverted as Adobe stores it).
void WriteJpeg(const std::string& path, int w, int h, const RowFn& fill, int components = 3,
               int exifOrientation = 0, J_COLOR_SPACE stored = JCS_YCbCr) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = components;
    c.in_color_space = components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    if (components == 4) jpeg_set_colorspace(&c, stored);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    if (exifOrientation) {
        // "Exif\0\0", a little-endian TIFF header and one IFD entry: Orientation (SHORT).
        const std::uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                     0x12, 0x01, 3, 0, 1, 0, 0, 0,
                                     static_cast<std::uint8_t>(exifOrientation), 0, 0, 0, 0, 0, 0, 0};
        jpeg_write_marker(&c, JPEG_APP0 + 1, exif, sizeof exif);
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * components);
    for (int y = 0; y < h; ++y) {
        fill(y, row.data());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

int WritePngStream(spng_ctx*, void* user, void* src, std::size_t length) {
    return std::fwrite(src, 1, length, static_cast<std::FILE*>(user)) == length ? 0 : SPNG_IO_ERROR;
}

void WritePng(const std::string& path, int w, int h, const RowFn& fill) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_png_stream(ctx, &WritePngStream, f);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(w);
    ihdr.height = static_cast<std::uint32_t>(h);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx, &ihdr);
    ASSERT_EQ(spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE), 0);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
    int rc = 0;
    for (int y = 0; y < h && rc == 0; ++y) {
        fill(y, row.data());
        rc = spng_encode_row(ctx, row.data(), row.size());
    }
    EXPECT_EQ(rc, SPNG_EOI);
    spng_ctx_free(ctx);
    std::fclose(f);
}

// Mean absolute difference of two RGBA images of the same size, over the colour channels.
double MeanDiff(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 255;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (i % 4 != 3) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / (a.size() * 3 / 4);
}

const Texture2D* Shown(const Image* im) {
    return im && im->sprite ? im->sprite->texture() : nullptr;
}

class BigPhotos : public PersonalTest {};

TEST_F(BigPhotos, CameraPhotosImportCappedWithinTheMemoryBudget) {
    constexpr long long kMiB = 1 << 20;
    const std::string dir = tw.dataDir() + "/camera";
    fs::create_directories(dir);
    auto plasma = [](int w, int h) { return [w, h](int y, std::uint8_t* row) { PlasmaRow(w, h, y, row); }; };
    struct Case {
        const char* name;
        int width, height;
        bool png;
    };
    const Case cases[] = {
        {"54 MP JPEG", 9000, 6000, false},
        {"108 MP JPEG", 12000, 9000, false},
        {"56 MP PNG", 8000, 7000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir + "/" + std::to_string(c.width) + (c.png ? ".png" : ".jpg");
        if (c.png) {
            WritePng(file, c.width, c.height, plasma(c.width, c.height));
        } else {
            WriteJpeg(file, c.width, c.height, plasma(c.width, c.height));
        }
        int outW = 0, outH = 0;
        ImageCodec::FitSize(c.width, c.height, 1024, outW, outH);
        for (bool phone : {true, false}) {
            SCOPED_TRACE(phone ? "phone pick" : "desktop pick");
            SetPhoneBuild(phone);
            AvatarPicker* picker = MakePicker(Avatar::myAvatar);
            tw.ClearLog();
            const long long peak = PeakAbove([&] { Pick(picker, file); });
            EXPECT_LT(peak, 64 * kMiB) << peak / kMiB << " MiB";
            const Texture2D* tex = Shown(picker->avatarImage.get());
            ASSERT_NE(tex, nullptr);
            EXPECT_EQ(tex->width(), outW);
            EXPECT_EQ(tex->height(), outH);
            // A real picture, not a placeholder: the middle pixel has the plasma's colour.
            std::vector<std::uint8_t> mid(static_cast<std::size_t>(c.width) * 3);
            PlasmaRow(c.width, c.height, c.height / 2, mid.data());
            const std::uint8_t* shown = &tex->pixels()[(static_cast<std::size_t>(outH / 2) * outW + outW / 2) * 4];
            EXPECT_NEAR(shown[0], mid[(c.width / 2) * 3], 24);
            EXPECT_FALSE(tw.LoggedContaining("Image decode failed"));
            // The slot stores exactly what is shown, on both paths.
            std::optional<Bitmap> stored = ImageCodec::DecodeFile(picker->savePath);
            ASSERT_TRUE(stored);
            EXPECT_TRUE(stored->rgba == tex->pixels());
        }
        fs::remove(file);
    }
}

TEST_F(BigPhotos, OddPhotosAreReadCappedOrRefusedCheaply) {
    constexpr long long kMiB = 1 << 20;
    SetPhoneBuild(false);
    // CMYK and YCCK: pure colours with no black ink (inverted, as Adobe stores them) and one
    // half-black patch.
    struct Patch {
        std::uint8_t c, m, y, k;  // stored (inverted) values
        std::uint8_t r, g, b;     // what shows
    };
    const Patch patches[] = {{255, 0, 0, 255, 255, 0, 0}, {0, 255, 255, 255, 0, 255, 255},
                             {255, 255, 255, 128, 128, 128, 128}, {40, 200, 120, 255, 40, 200, 120}};
    for (J_COLOR_SPACE stored : {JCS_CMYK, JCS_YCCK}) {
        SCOPED_TRACE(stored == JCS_CMYK ? "CMYK" : "YCCK");
        const std::string file = tw.dataDir() + "/print.jpg";
        WriteJpeg(file, 256, 64, [&](int, std::uint8_t* row) {
            for (int x = 0; x < 256; ++x) {
                const Patch& p = patches[x / 64];
                row[x * 4 + 0] = p.c;
                row[x * 4 + 1] = p.m;
                row[x * 4 + 2] = p.y;
                row[x * 4 + 3] = p.k;
            }
        }, 4, 0, stored);
        AvatarPicker* picker = MakePicker(Avatar::G1Avatar);
        Pick(picker, file);
        const Texture2D* tex = Shown(picker->avatarImage.get());
        ASSERT_NE(tex, nullptr);
        ASSERT_EQ(tex->width(), 256);
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t* px = &tex->pixels()[(32 * 256 + i * 64 + 32) * 4];
            EXPECT_NEAR(px[0], patches[i].r, 12) << "patch " << i;
            EXPECT_NEAR(px[1], patches[i].g, 12) << "patch " << i;
            EXPECT_NEAR(px[2], patches[i].b, 12) << "patch " << i;
        }
    }

    // Wider than any texture: shown capped, with its picture (not black).
    {
        const std::string file = tw.dataDir() + "/panorama.png";
        WritePng(file, 20000, 1000, [](int y, std::uint8_t* row) { PlasmaRow(20000, 1000, y, row); });
        AvatarPicker* picker = MakePicker(Avatar::G2Avatar);
        Pick(picker, file);
        const Texture2D* tex = Shown(picker->avatarImage.get());
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(tex->width(), 1024);
        EXPECT_EQ(tex->height(), 51);
        EXPECT_LE(tex->width(), ImageCodec::DisplayMaxSize());
        double brightness = 0;
        for (std::size_t i = 0; i < tex->pixels().size(); i += 4) brightness += tex->pixels()[i + 1];
        EXPECT_GT(brightness / (tex->pixels().size() / 4), 60);
        // The slot keeps the capped photo shown, not the 20000 px file.
        std::optional<Bitmap> stored = ImageCodec::DecodeFile(DataDir::File("G2Avatar.png"));
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->rgba == tex->pixels());
    }

    // A 629-byte-like file whose header claims 7000 x 7000: fails on its data, cheaply.
    {
        std::vector<std::uint8_t> small = testimg::Jpeg(testimg::Face(64, 64));
        for (std::size_t i = 2; i + 8 < small.size(); ++i) {
            if (small[i] == 0xFF && small[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
                small[i + 5] = 7000 >> 8;
                small[i + 6] = 7000 & 0xFF;
                small[i + 7] = 7000 >> 8;
                small[i + 8] = 7000 & 0xFF;
                break;
            }
        }
        const std::string file = Write("liar.jpg", small);
        for (bool phone : {true, false}) {
            SCOPED_TRACE(phone ? "phone pick" : "desktop pick");
            SetPhoneBuild(phone);
            AvatarPicker* picker = MakePicker(Avatar::MaMa);
            tw.ClearLog();
            const long long peak = PeakAbove([&] { Pick(picker, file); });
            EXPECT_LT(peak, 8 * kMiB) << peak / kMiB << " MiB";
            EXPECT_TRUE(tw.LoggedContaining("Image decode failed: corrupt JPEG"));
            const Texture2D* tex = Shown(picker->avatarImage.get());
            if (tex) {
                EXPECT_LE(tex->width(), 2);  // the desktop path keeps its 2 x 2 placeholder
            }
        }
    }

    // A phone portrait stored sideways (landscape pixels, orientation 6): imported upright on
    // both paths.
    {
        const Bitmap upright = testimg::Face(600, 800, 3);
        const std::string file = tw.dataDir() + "/portrait.jpg";
        // Stored pixels: the upright face turned a quarter to the left (w 800, h 600).
        WriteJpeg(file, 800, 600, [&](int y, std::uint8_t* row) {
            for (int x = 0; x < 800; ++x) {
                // Displaying with orientation 6 turns right: shown (sx, sy) = (599 - y, x).
                const std::uint8_t* p = &upright.rgba[(static_cast<std::size_t>(x) * 600 + (599 - y)) * 4];
                row[x * 3 + 0] = p[0];
                row[x * 3 + 1] = p[1];
                row[x * 3 + 2] = p[2];
            }
        }, 3, 6);
        for (bool phone : {true, false}) {
            SCOPED_TRACE(phone ? "phone pick" : "desktop pick");
            SetPhoneBuild(phone);
            AvatarPicker* picker = MakePicker(Avatar::G3Avatar);
            Pick(picker, file);
            const Texture2D* tex = Shown(picker->avatarImage.get());
            ASSERT_NE(tex, nullptr);
            ASSERT_EQ(tex->width(), 600);
            ASSERT_EQ(tex->height(), 800);
            std::vector<std::uint8_t> shown(tex->pixels().begin(), tex->pixels().end());
            EXPECT_LT(MeanDiff(shown, upright.rgba), 6.0);
            if (phone) {
                std::optional<Bitmap> stored = ImageCodec::DecodeFile(picker->savePath);
                ASSERT_TRUE(stored);
                EXPECT_EQ(stored->width, 600);  // stored upright too
                EXPECT_TRUE(stored->rgba == shown);
            }
        }
    }
}

}  // namespace
}  // namespace kemora
