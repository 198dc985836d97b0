// ImageCodec on images made here with TurboJPEG and libspng: decoding by content, the size cap,
// the downscale filter, PNG encoding, and hostile input (truncated, corrupt, oversized headers).
#include "engine/services/ImageCodec.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kemora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Counts Error lines during its own lifetime, so a fresh object starts again from zero. last holds
// the newest line of whatever level. The listener points at this object and is removed in the
// destructor.
struct ErrorCount {
    int errors = 0;
    std::string last;
    int id;
    ErrorCount() {
        Log::SetConsole(false);
        id = Log::AddListener([this](LogLevel level, const std::string& line) {
            errors += level == LogLevel::Error;
            last = line;
        });
    }
    ~ErrorCount() { Log::RemoveListener(id); }
};

// Left half red, right half blue, alpha 255; big flat areas survive JPEG well.
Bytes TwoTone(int w, int h, std::uint8_t alpha = 255) {
    // The cast comes first so that the whole product is computed as size_t and not as int.
    Bytes px(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            // An odd width gives the extra column to the right half: with w = 7, columns 0 to 2
            // are red and 3 to 6 are blue. The tests repeat these channel values as their expected
            // colours.
            const bool left = x < w / 2;
            p[0] = left ? 220 : 20;
            p[1] = 40;
            p[2] = left ? 30 : 210;
            p[3] = alpha;
        }
    }
    return px;
}

Bytes MakeJpeg(int w, int h) {
    Bytes px = TwoTone(w, h);
    tjhandle tj = tjInitCompress();
    // A null pointer makes TurboJPEG allocate the output itself, so it has to be freed with tjFree
    // after the copy.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // JPEG has no alpha, so that byte of each pixel is ignored. 4:2:0 sampling stores colour at
    // half resolution, which smears the red and blue border; the tests therefore sample far away
    // from it.
    EXPECT_EQ(tjCompress2(tj, px.data(), w, w * 4, h, TJPF_RGBA, &out, &size, TJSAMP_420, 92, 0), 0);
    Bytes jpeg(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

// An 8-bit PNG of `px` (RGBA or RGB rows as `colorType` says) in memory, with an eXIf chunk
// when one is given.
Bytes EncodePngBuffer(int w, int h, std::uint8_t colorType, const Bytes& px, spng_exif* exif = nullptr) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    // Must be set before encoding, since spng_get_png_buffer can only return an image that was
    // written to the internal buffer.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(w);
    ihdr.height = static_cast<std::uint32_t>(h);
    ihdr.bit_depth = 8;
    ihdr.color_type = colorType;
    spng_set_ihdr(ctx, &ihdr);
    // Set before the encode call, which writes the chunks that come ahead of the image data.
    if (exif) {
        EXPECT_EQ(spng_set_exif(ctx, exif), 0);
    }
    // SPNG_FMT_PNG means the rows already have the layout named in the header, so px must hold
    // exactly w * h pixels of that colour type. The finalize flag writes the closing chunk.
    EXPECT_EQ(spng_encode_image(ctx, px.data(), px.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
    std::size_t len = 0;
    int err = 0;
    auto* buf = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &len, &err));
    Bytes png(buf, buf + len);
    // The buffer belongs to the caller once it has been fetched; freeing the context does not
    // release it.
    std::free(buf);
    spng_ctx_free(ctx);
    return png;
}

Bytes MakePng(int w, int h, const Bytes& px) { return EncodePngBuffer(w, h, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, px); }

Bytes MakePng(int w, int h) { return MakePng(w, h, TwoTone(w, h)); }

// A photo-like image: colour fields, grain and (unless opaque) alpha rising to the right.
Bytes Grainy(int w, int h, bool opaque) {
    Bytes px(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            // The unsigned product wraps, and the shift keeps its top five bits, 0 to 31, so grain
            // runs from -16 to 15. It depends on x and y alone, so each run gets the same image.
            const int grain = static_cast<int>((x * 2654435761u + y * 40503u) >> 27) - 16;
            p[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / w + grain, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(y * 255 / h + grain, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(128 + grain * 3, 0, 255));
            // Goes from 0 in the first column to 255 in the last, so a picture that is not opaque
            // must be at least two pixels wide.
            p[3] = opaque ? 255 : static_cast<std::uint8_t>(x * 255 / (w - 1));
        }
    }
    return px;
}

// 8-bit RGB (the alpha of `px` dropped), optionally with an eXIf orientation.
Bytes MakeRgbPng(int w, int h, const Bytes& px, int exifOrientation = 0) {
    Bytes rgb;
    rgb.reserve(px.size() / 4 * 3);
    for (std::size_t i = 0; i < px.size(); i += 4) rgb.insert(rgb.end(), {px[i], px[i + 1], px[i + 2]});
    // A little-endian TIFF header and one IFD entry: Orientation (SHORT).
    char tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
                   static_cast<char>(exifOrientation), 0, 0, 0, 0, 0, 0, 0};
    // Points at the local array, which is enough because encoding finishes before the function
    // returns. Orientation 0 means that no chunk is written.
    spng_exif exif{sizeof tiff, tiff};
    return EncodePngBuffer(w, h, SPNG_COLOR_TYPE_TRUECOLOR, rgb, exifOrientation ? &exif : nullptr);
}

// The CRC-32 that PNG chunks carry, computed bit by bit. 0u - (crc & 1u) is all ones when the low
// bit is set and zero otherwise, so the polynomial is applied without a branch.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t n) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores integers with the high byte first: 30000 is 0x7530 and is written as 00 00 75 30.
void PutBE32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// A valid small PNG whose IHDR (with a correct CRC) claims another size.
Bytes PngClaiming(std::uint32_t w, std::uint32_t h) {
    Bytes png = MakePng(4, 4);
    PutBE32(&png[16], w);  // signature 8, length 4, "IHDR" 4
    PutBE32(&png[20], h);
    // The CRC covers the chunk type and its 13 data bytes: 17 bytes from offset 12 to 28, with the
    // sum itself at 29. With a stale sum the decoder could reject the file for its checksum, and
    // the claimed size would go untested.
    PutBE32(&png[29], Crc32(&png[12], 17));
    return png;
}

// A valid small JPEG whose frame header claims another size.
Bytes JpegClaiming(std::uint16_t w, std::uint16_t h) {
    Bytes jpeg = MakeJpeg(16, 16);
    // Starts after the two-byte start marker. The bound keeps the last write, at i + 8, inside the
    // buffer.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // SOF0: length 2, precision 1, height 2, width 2
            jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(h);
            jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(w);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no SOF0 marker";
    return jpeg;
}

// Points into the bitmap, so it is valid only while img lives and its pixels are not resized. Rows
// are packed without padding, and x and y are not checked.
const std::uint8_t* Pixel(const Bitmap& img, int x, int y) {
    return &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
}

void ExpectNear(const std::uint8_t* p, int r, int g, int b, int a, int tolerance) {
    EXPECT_NEAR(p[0], r, tolerance);
    EXPECT_NEAR(p[1], g, tolerance);
    EXPECT_NEAR(p[2], b, tolerance);
    EXPECT_NEAR(p[3], a, tolerance);
}

TEST(ImageCodec, PngDecodesToTheExactPixels) {
    // Half-transparent pixels would expose a decoder that multiplies colour by alpha: 220 would
    // come back as about 110.
    Bytes px = TwoTone(7, 5, 128);
    std::optional<Bitmap> img = ImageCodec::Decode(MakePng(7, 5, px));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 7);
    EXPECT_EQ(img->height, 5);
    EXPECT_EQ(img->rgba, px);
}

TEST(ImageCodec, JpegDecodesToRgba) {
    std::optional<Bitmap> img = ImageCodec::Decode(MakeJpeg(64, 32));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 64);
    EXPECT_EQ(img->height, 32);
    // Columns 8 and 56 lie deep inside the two halves, away from the border at 32. The tolerance
    // of 12 allows for JPEG loss.
    ExpectNear(Pixel(*img, 8, 16), 220, 40, 30, 255, 12);
    ExpectNear(Pixel(*img, 56, 16), 20, 40, 210, 255, 12);
}

TEST(ImageCodec, FormatComesFromTheBytesNotTheFileName) {
    // The process id keeps test processes that run at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("kemora_codec_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "G1Avatar.png";
    Bytes jpeg = MakeJpeg(40, 20);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before DecodeFile opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                 static_cast<std::streamsize>(jpeg.size()));
    EXPECT_EQ(ImageCodec::Sniff(jpeg), ImageFormat::Jpeg);
    std::optional<Bitmap> img = ImageCodec::DecodeFile(path.string());
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 40);
    std::filesystem::remove_all(dir);
}

TEST(ImageCodec, CapScalesTheLongerSideDownKeepingAspect) {
    struct Case {
        bool jpeg;
        int w, h, cap, outW, outH;
    };
    // The shorter side is rounded to the nearest pixel: 2000 * 1024 / 3000 = 682.67 gives 683, and
    // 1500 * 1024 / 3100 = 495.48 gives 495. Images within the cap are not enlarged, and a cap of
    // 0 means no limit.
    const Case cases[] = {
        {true, 3000, 2000, 1024, 1024, 683},  {false, 3000, 2000, 1024, 1024, 683},
        {true, 2000, 3000, 1024, 683, 1024},  {false, 1500, 3100, 1024, 495, 1024},
        {true, 600, 400, 1024, 600, 400},     {false, 600, 400, 1024, 600, 400},
        {true, 1024, 1024, 1024, 1024, 1024}, {true, 5000, 100, 1024, 1024, 20},
        {true, 3000, 2000, 0, 3000, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.jpeg ? " jpeg" : " png"));
        std::optional<Bitmap> img = ImageCodec::Decode(c.jpeg ? MakeJpeg(c.w, c.h) : MakePng(c.w, c.h), c.cap);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->width, c.outW);
        EXPECT_EQ(img->height, c.outH);
        ASSERT_EQ(img->rgba.size(), static_cast<std::size_t>(c.outW) * c.outH * 4);
        // The two halves keep their colours after scaling.
        ExpectNear(Pixel(*img, c.outW / 8, c.outH / 2), 220, 40, 30, 255, 14);
        ExpectNear(Pixel(*img, c.outW * 7 / 8, c.outH / 2), 20, 40, 210, 255, 14);
    }
}

TEST(ImageCodec, DownscaleAveragesAreasWeightedByAlpha) {
    // A one-pixel checkerboard halves to flat grey (a nearest-pixel pick would give black or white).
    Bitmap checker{64, 64, {}};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t v = ((x + y) % 2) ? 255 : 0;
            checker.rgba.insert(checker.rgba.end(), {v, v, v, 255});
        }
    }
    // Each output pixel covers two black and two white pixels, so the mean is 127.5; the tolerance
    // of 1 accepts either rounding.
    Bitmap half = ImageCodec::Downscale(checker, 32);
    ASSERT_EQ(half.width, 32);
    for (int y = 0; y < 32; y += 7) {
        for (int x = 0; x < 32; x += 5) ExpectNear(Pixel(half, x, y), 128, 128, 128, 255, 1);
    }
    // An invisible green pixel must not tint its opaque red neighbour.
    Bitmap edge{2, 1, {255, 0, 0, 255, 0, 255, 0, 0}};
    // Weighted by alpha, red is (255 * 255 + 0 * 0) / 255 = 255 and green is 0, while alpha is the
    // plain mean of 255 and 0. A plain mean of the colours would give a dull mix of red and green.
    Bitmap one = ImageCodec::Downscale(edge, 1);
    ASSERT_EQ(one.width, 1);
    ExpectNear(Pixel(one, 0, 0), 255, 0, 0, 128, 1);
}

TEST(ImageCodec, EncodedPngReadsBackExactly) {
    Bytes px = TwoTone(33, 17, 77);
    Bytes png = ImageCodec::EncodePng(px, 33, 17);
    EXPECT_EQ(ImageCodec::Sniff(png), ImageFormat::Png);
    std::optional<Bitmap> img = ImageCodec::Decode(png);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 33);
    EXPECT_EQ(img->rgba, px);
}

TEST(ImageCodec, EncodeRefusesPixelsThatDoNotMatchTheSize) {
    ErrorCount log;
    // A 2x2 image needs 16 bytes, not 10. The next call has a matching pixel count of zero but is
    // refused all the same, because an empty image cannot be encoded.
    EXPECT_TRUE(ImageCodec::EncodePng(Bytes(10), 2, 2).empty());
    EXPECT_TRUE(ImageCodec::EncodePng({}, 0, 0).empty());
    EXPECT_EQ(log.errors, 2);
}

TEST(ImageCodec, BadInputGivesNoImageAndOneErrorLine) {
    const Bytes png = MakePng(64, 64);
    const Bytes jpeg = MakeJpeg(512, 512);  // large enough that most of the file is scan data
    const std::size_t inScan = jpeg.size() * 3 / 4;
    Bytes pngBadCrc = png;
    pngBadCrc[png.size() / 2] ^= 0x5A;  // inside the image data: its CRC no longer matches
    Bytes jpegGarbage = jpeg;
    for (std::size_t i = inScan; i < inScan + 64; ++i) jpegGarbage[i] = static_cast<std::uint8_t>(i * 37);
    Bytes text(200, 'a');
    struct Case {
        const char* name;
        Bytes bytes;
        // Searching for an empty string always succeeds, so cases without a reason check just the
        // missing image and the error count.
        const char* reason = "";
    };
    // The last five claim sizes that their data does not back up. 30000x20000 is refused for its
    // size, while 60000x1000 passes that check although it is wider, and fails later on its
    // missing data.
    const Case cases[] = {
        {"empty", {}},
        {"text", text},
        {"png signature only", Bytes(png.begin(), png.begin() + 8)},
        {"truncated png", Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
        {"jpeg cut before its scan", Bytes(jpeg.begin(), jpeg.begin() + 300)},
        {"jpeg cut inside its scan", Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(inScan))},
        {"jpeg header only", Bytes(jpeg.begin(), jpeg.begin() + 4)},
        {"png with corrupt data", pngBadCrc},
        {"jpeg with garbage scan", jpegGarbage},
        {"png claiming 30000x20000 (beyond any cap)", PngClaiming(30000, 20000), "too large"},
        {"png claiming 10000x10000 without its data", PngClaiming(10000, 10000), "corrupt"},
        {"png claiming 2^31 wide", PngClaiming(0x7FFFFFFF, 1)},
        {"jpeg claiming 65000x65000", JpegClaiming(65000, 65000), "too large"},
        {"jpeg claiming 60000x1000 without its data", JpegClaiming(60000, 1000), "corrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so exactly one error line is expected per decode and not a
        // running total.
        ErrorCount log;
        EXPECT_FALSE(ImageCodec::Decode(c.bytes, 1024).has_value());
        EXPECT_EQ(log.errors, 1);
        EXPECT_NE(log.last.find(c.reason), std::string::npos) << log.last;
    }
}

// A file decoded with its PNG asked for: the pixels are those of a plain decode, and the PNG is
// exactly EncodePng of them (made while the rows stream in, or afterwards for a turned photo);
// the reduction of a big photo, done on a worker as the rows arrive, is exactly the whole-image one.
TEST(ImageCodec, FileDecodedWithItsPngGivesThatPngOfTheSamePixels) {
    const auto dir = std::filesystem::temp_directory_path() / ("kemora_codec_png_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Larger than the cap of 1024, so decoding these has to reduce them, to 1024x683.
    const Bytes alpha = Grainy(1500, 1000, false), opaque = Grainy(1500, 1000, true);
    struct Case {
        const char* name;
        Bytes file;
        int width, height;  // what the file holds
        const Bytes* pixels;
    };
    // pixels is null where the source cannot be compared directly: the JPEG is lossy, the EXIF
    // photo is turned, and the small image is not reduced.
    const Case cases[] = {
        {"small RGBA PNG, kept whole", MakePng(40, 30, Grainy(40, 30, false)), 40, 30, nullptr},
        {"RGBA PNG with alpha", MakePng(1500, 1000, alpha), 1500, 1000, &alpha},
        {"RGB PNG", MakeRgbPng(1500, 1000, opaque), 1500, 1000, &opaque},
        {"RGB PNG turned by its EXIF", MakeRgbPng(1500, 1000, opaque, 6), 1500, 1000, nullptr},
        {"JPEG", MakeJpeg(1600, 1200), 1600, 1200, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = (dir / "photo").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
        ErrorCount log;
        // Starts with junk so that the comparison below fails if the output is left alone or
        // appended to.
        Bytes png = {1, 2, 3};
        std::optional<Bitmap> img = ImageCodec::DecodeFile(path, 1024, &png);
        std::optional<Bitmap> plain = ImageCodec::DecodeFile(path, 1024);
        ASSERT_TRUE(img && plain);
        EXPECT_EQ(log.errors, 0);
        EXPECT_EQ(img->rgba, plain->rgba);
        EXPECT_EQ(png, ImageCodec::EncodePng(img->rgba, img->width, img->height));
        if (c.pixels) {
            // Reduces the known source pixels in one go and expects the same bytes from the
            // decoder's own reduction.
            const Bitmap reference = ImageCodec::Downscale(Bitmap{c.width, c.height, *c.pixels}, 1024);
            EXPECT_EQ(img->width, reference.width);
            EXPECT_EQ(img->height, reference.height);
            EXPECT_TRUE(img->rgba == reference.rgba);
        }
    }
    // A failed decode (cut short, or corrupt in the middle) leaves no PNG behind, and says so once.
    const Bytes good = MakePng(1500, 1000, alpha);
    Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes flipped = good;
    flipped[good.size() / 2] ^= 0x5A;
    // In both files the first half of the data is intact, so rows may already have been encoded
    // when the error shows up. That partial PNG must be thrown away, together with the junk placed
    // in png.
    for (const Bytes* bad : {&cut, &flipped}) {
        const auto path = (dir / "bad").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bad->data()), static_cast<std::streamsize>(bad->size()));
        ErrorCount log;
        Bytes png = {1, 2, 3};
        EXPECT_FALSE(ImageCodec::DecodeFile(path, 1024, &png));
        EXPECT_TRUE(png.empty());
        EXPECT_EQ(log.errors, 1) << log.last;
    }
    std::filesystem::remove_all(dir);
}

TEST(ImageCodec, MissingFileIsOneErrorLine) {
    ErrorCount log;
    EXPECT_FALSE(ImageCodec::DecodeFile("/nonexistent/kemora/avatar.png").has_value());
    EXPECT_EQ(log.errors, 1);
}

}  // namespace
}  // namespace kemora
