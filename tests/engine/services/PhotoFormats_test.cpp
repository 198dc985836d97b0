// Photos in every format a phone or the web makes, made here with Debian's own encoders (cwebp,
// heif-enc), decoded from files and from memory; and crafted photos that used to freeze or
// balloon the game: each is read capped or refused with a line that says why, before the memory
// it would take is taken.
#include "engine/services/ImageCodec.h"

#include "engine/core/Log.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace kemora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Lines {
    std::vector<std::pair<LogLevel, std::string>> lines;
    int id;
    Lines() {
        Log::SetConsole(false);
        id = Log::AddListener([this](LogLevel level, const std::string& line) { lines.emplace_back(level, line); });
    }
    ~Lines() { Log::RemoveListener(id); }
    bool Has(LogLevel level, const std::string& part) const {
        for (const auto& [l, text] : lines)
            if (l == level && text.find(part) != std::string::npos) return true;
        return false;
    }
    int Errors() const {
        int n = 0;
        for (const auto& l : lines) n += l.first == LogLevel::Error;
        return n;
    }
};

struct PhotoFormats : ::testing::Test {
    std::string dir;
    void SetUp() override {
        char tmpl[] = "/tmp/kemora-formats-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs an encoder of the system; the test fails (not skips) when it is missing: tools/deps.sh
    // installs webp and libheif-examples.
    void Run(const std::string& cmd) {
        const std::string line = cmd + " > " + dir + "/tool.log 2>&1";
        ASSERT_EQ(std::system(line.c_str()), 0) << line << " (tools/deps.sh installs the encoders)";
    }
};

double MeanDiff(const Bitmap& a, const Bitmap& b) {
    if (a.width != b.width || a.height != b.height) return 255;
    double sum = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        if (i % 4 != 3) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / (a.rgba.size() * 3 / 4);
}

// "Exif\0\0", a little-endian TIFF header and one IFD entry: Orientation.
Bytes ExifApp1(int orientation) {
    const std::uint8_t payload[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0,
                                    0, 0, static_cast<std::uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0};
    Bytes m = {0xFF, 0xE1, 0, static_cast<std::uint8_t>(sizeof payload + 2)};
    m.insert(m.end(), payload, payload + sizeof payload);
    return m;
}

// The face turned a quarter to the left, so that orientation 6 (turn right to show) brings it back.
Bitmap TurnedLeft(const Bitmap& up) {
    Bitmap out;
    out.width = up.height;
    out.height = up.width;
    out.rgba.resize(up.rgba.size());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            std::memcpy(&out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4],
                        &up.rgba[(static_cast<std::size_t>(x) * up.width + (up.width - 1 - y)) * 4], 4);
    return out;
}

Bytes ProgressiveJpeg(const Bitmap& image, int subsampling) {
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(tj, image.rgba.data(), image.width, image.width * 4, image.height, TJPF_RGBA, &out, &size,
                          subsampling, 90, TJFLAG_PROGRESSIVE),
              0);
    Bytes jpeg(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

// Overwrites the size in a JPEG's frame header (SOF0 or SOF2).
void ClaimJpegSize(Bytes& jpeg, int w, int h) {
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(h);
            jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(w);
            return;
        }
    }
    ADD_FAILURE() << "no frame header";
}

TEST_F(PhotoFormats, WebpHeicAndAvifPhotosDecodeCappedFromFilesAndMemory) {
    const Bitmap face = testimg::Face(300, 200, 2);
    const std::string png = dir + "/face.png";
    testimg::WriteFile(png, testimg::Png(face));
    struct Row {
        const char* name;
        std::string command;  // makes dir/<file> from face.png
        const char* file;
        ImageFormat format;
        double tolerance;  // mean colour difference from the source
    };
    const Row rows[] = {
        {"lossy WebP", "cwebp -quiet -q 92 " + png + " -o " + dir + "/face.webp", "face.webp", ImageFormat::Webp, 6},
        {"lossless WebP", "cwebp -quiet -lossless " + png + " -o " + dir + "/exact.webp", "exact.webp",
         ImageFormat::Webp, 0.01},
        {"HEIC", "heif-enc -q 92 " + png + " -o " + dir + "/face.heic", "face.heic", ImageFormat::Heif, 8},
        // 4:2:2: Debian's libaom 3.6 stops on an assertion for heif-enc's other chroma layouts.
        {"AVIF", "heif-enc -A -p chroma=422 -q 92 " + png + " -o " + dir + "/face.avif", "face.avif",
         ImageFormat::Avif, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Run(row.command);
        const std::string path = dir + "/" + row.file;
        const Bytes bytes = testimg::ReadFile(path);
        EXPECT_EQ(ImageCodec::Sniff(bytes), row.format);
        EXPECT_TRUE(ImageCodec::Supported(row.format));
        Lines log;
        std::optional<Bitmap> full = ImageCodec::DecodeFile(path);
        ASSERT_TRUE(full);
        EXPECT_EQ(log.Errors(), 0);
        EXPECT_LE(MeanDiff(*full, face), row.tolerance);
        std::optional<Bitmap> fromMemory = ImageCodec::Decode(bytes);
        ASSERT_TRUE(fromMemory);
        EXPECT_TRUE(fromMemory->rgba == full->rgba);
        // Capped: 300 x 200 under 120 is 120 x 80, and a PNG of exactly those pixels on request.
        Bytes stored;
        std::optional<Bitmap> capped = ImageCodec::DecodeFile(path, 120, &stored);
        ASSERT_TRUE(capped);
        EXPECT_EQ(capped->width, 120);
        EXPECT_EQ(capped->height, 80);
        EXPECT_LE(MeanDiff(*capped, ImageCodec::Downscale(face, 120)), row.tolerance + 3);
        std::optional<Bitmap> reread = ImageCodec::Decode(stored);
        ASSERT_TRUE(reread);
        EXPECT_TRUE(reread->rgba == capped->rgba);
        // Cut short: refused with one error line, no image.
        Lines cut;
        EXPECT_FALSE(ImageCodec::Decode(std::span<const std::uint8_t>(bytes.data(), bytes.size() * 2 / 3)));
        EXPECT_EQ(cut.Errors(), 1);
    }
}

TEST_F(PhotoFormats, TransparencyAndOrientationSurviveWebp) {
    // Transparent on the left, opaque on the right.
    Bitmap half = testimg::Face(120, 80, 1);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 60; ++x) half.rgba[(static_cast<std::size_t>(y) * 120 + x) * 4 + 3] = 0;
    testimg::WriteFile(dir + "/half.png", testimg::Png(half));
    Run("cwebp -quiet -q 90 -exact " + dir + "/half.png -o " + dir + "/half.webp");
    std::optional<Bitmap> clear = ImageCodec::DecodeFile(dir + "/half.webp");
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->rgba[(40 * 120 + 10) * 4 + 3], 0);
    EXPECT_EQ(clear->rgba[(40 * 120 + 110) * 4 + 3], 255);

    // A phone portrait stored sideways with EXIF orientation 6, carried over by cwebp.
    const Bitmap upright = testimg::Face(60, 90, 3);
    Bytes jpeg = testimg::Jpeg(TurnedLeft(upright), 95);
    const Bytes exif = ExifApp1(6);
    jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    testimg::WriteFile(dir + "/side.jpg", jpeg);
    Run("cwebp -quiet -q 95 -metadata exif " + dir + "/side.jpg -o " + dir + "/side.webp");
    std::optional<Bitmap> shown = ImageCodec::DecodeFile(dir + "/side.webp");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width, 60);
    EXPECT_EQ(shown->height, 90);
    EXPECT_LT(MeanDiff(*shown, upright), 8.0);
}

// Files that claim more than a decoder may hold for the whole image, or that are too big to
// read: refused with a line naming what it would take, before that memory is asked for.
TEST_F(PhotoFormats, CraftedPhotosAreRefusedBeforeTheyCostTheirMemory) {
    const Bitmap small = testimg::Face(64, 48, 5);
    // A 128 MP progressive 4:4:4 JPEG (the header of a small one, grown; enough bytes after it
    // to pass the cheap length check): 768 MiB of coefficients.
    Bytes progressive = ProgressiveJpeg(small, TJSAMP_444);
    ClaimJpegSize(progressive, 16000, 8000);
    progressive.resize(progressive.size() + (300u << 10), 0);
    // A lossless WebP claiming 16383 x 16383 (its 14-bit size fields rewritten).
    testimg::WriteFile(dir + "/s.png", testimg::Png(small));
    Run("cwebp -quiet -lossless " + dir + "/s.png -o " + dir + "/s.webp");
    Bytes lossless = testimg::ReadFile(dir + "/s.webp");
    ASSERT_GT(lossless.size(), 25u);
    ASSERT_EQ(std::memcmp(&lossless[12], "VP8L", 4), 0);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &lossless[21], 4);
    bits = (bits & 0xF0000000u) | 16382u | (16382u << 14);
    std::memcpy(&lossless[21], &bits, 4);
    // A HEIC claiming 8000 x 8000 (its image-size boxes rewritten).
    Run("heif-enc -q 50 " + dir + "/s.png -o " + dir + "/s.heic");
    Bytes heic = testimg::ReadFile(dir + "/s.heic");
    int patched = 0;
    for (std::size_t i = 0; i + 16 < heic.size(); ++i) {
        if (std::memcmp(&heic[i], "ispe", 4) == 0) {
            for (int k : {8, 12}) {
                heic[i + k] = 0;
                heic[i + k + 1] = 0;
                heic[i + k + 2] = 8000 >> 8;
                heic[i + k + 3] = 8000 & 0xFF;
            }
            ++patched;
        }
    }
    ASSERT_GT(patched, 0);
    const Bytes overlay = testimg::ReadFile(std::string(KEMORA_TEST_DIR) + "/../tools/fuzz/seeds/image/heif-huge-tile");
    ASSERT_FALSE(overlay.empty());
    const Bytes pastEnd = testimg::ReadFile(std::string(KEMORA_TEST_DIR) + "/../tools/fuzz/seeds/image/heif-item-past-end");
    ASSERT_FALSE(pastEnd.empty());
    struct Row {
        const char* name;
        const Bytes* bytes;
        const char* line;
    };
    const Row rows[] = {
        {"progressive 128 MP JPEG", &progressive, "progressive JPEG 16000x8000 too large: it needs 732 MiB"},
        {"lossless 268 MP WebP", &lossless, "lossless WebP 16383x16383 too large: it needs 1023 MiB"},
        {"64 MP HEIC", &heic, "HEIF too large: it holds a picture of 64 MP, which needs 244 MiB"},
        // Found by fuzz_image: a small overlay item whose canvas (in the item's data) is
        // 1.8 GP, which libheif would allocate before checking anything.
        {"overlay canvas of 1809 MP", &overlay, "HEIF too large: it holds a picture of 1809 MP"},
        // Also found by fuzz_image: an item whose data is said to run 600 MB past the file's end
        // (libheif would allocate the read first).
        {"item data past the end", &pastEnd, "HEIF: its item table points past the end of the file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (bool file : {false, true}) {
            Lines log;
            std::optional<Bitmap> image;
            if (file) {
                testimg::WriteFile(dir + "/crafted", *row.bytes);
                image = ImageCodec::DecodeFile(dir + "/crafted", 1024);
            } else {
                image = ImageCodec::Decode(*row.bytes, 1024);
            }
            EXPECT_FALSE(image);
            EXPECT_TRUE(log.Has(LogLevel::Error, row.line)) << (log.lines.empty() ? "" : log.lines.back().second);
            EXPECT_EQ(log.Errors(), 1);
        }
    }
    // Under the budget a progressive file decodes: a 12 MP 4:2:0 one needs 36 MiB.
    const Bitmap photo = testimg::Face(4000, 3000, 1);
    std::optional<Bitmap> ok = ImageCodec::Decode(ProgressiveJpeg(photo, TJSAMP_420), 1024);
    ASSERT_TRUE(ok);
    EXPECT_LT(MeanDiff(*ok, ImageCodec::Downscale(photo, 1024)), 4.0);
}

// Writes `head` (SOI), then APP2 padding markers up to about `total` bytes (left as holes in a
// sparse file: only their headers are written), then `tail` (the rest of a JPEG).
void WritePaddedJpeg(const std::string& path, const Bytes& jpeg, std::uint64_t total) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(jpeg.data(), 1, 2, f), 2u);
    const std::uint64_t markers = (total - jpeg.size()) / 65537;
    const std::uint8_t header[4] = {0xFF, 0xE2, 0xFF, 0xFF};  // APP2 of 65535 bytes
    for (std::uint64_t i = 0; i < markers; ++i) {
        ASSERT_EQ(fseeko(f, static_cast<off_t>(2 + i * 65537), SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(header, 1, 4, f), 4u);
    }
    ASSERT_EQ(fseeko(f, static_cast<off_t>(2 + markers * 65537), SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(jpeg.data() + 2, 1, jpeg.size() - 2, f), jpeg.size() - 2);
    std::fclose(f);
}

TEST_F(PhotoFormats, HugeFilesManyMarkersAndSpecialFiles) {
    const Bitmap upright = testimg::Face(90, 60, 0);
    // 100,000 empty APP1 markers, then the EXIF block (orientation 6) that the photo's
    // orientation comes from: read, and the markers cost nothing but their bytes.
    Bytes marked = testimg::Jpeg(TurnedLeft(upright), 95);
    Bytes markers;
    for (int i = 0; i < 100000; ++i) markers.insert(markers.end(), {0xFF, 0xE1, 0x00, 0x02});
    const Bytes exif = ExifApp1(6);
    markers.insert(markers.end(), exif.begin(), exif.end());
    marked.insert(marked.begin() + 2, markers.begin(), markers.end());
    {
        Lines log;
        std::optional<Bitmap> image = ImageCodec::Decode(marked, 1024);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 90);
        EXPECT_EQ(image->height, 60);
        EXPECT_LT(MeanDiff(*image, upright), 6.0);
    }
    // A 511 MB file (a photo behind half a gigabyte of padding) is read, capped; one past the
    // file limit is refused unread; a WebP past its container limit too.
    const Bytes jpeg = testimg::Jpeg(testimg::Face(800, 600, 3), 90);
    struct Row {
        const char* name;
        std::uint64_t size;
        bool decodes;
        const char* line;
    };
    const Row rows[] = {
        {"511 MB JPEG", 511ull << 20, true, ""},
        {"513 MB JPEG", 513ull << 20, false, "file too large (513 MiB, at most 512 MiB)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir + "/big.jpg";
        WritePaddedJpeg(path, jpeg, row.size);
        Lines log;
        std::optional<Bitmap> image = ImageCodec::DecodeFile(path, 1024);
        EXPECT_EQ(image.has_value(), row.decodes);
        if (image) {
            EXPECT_EQ(image->width, 800);
        }
        if (!row.decodes) {
            EXPECT_TRUE(log.Has(LogLevel::Error, row.line));
        }
        fs::remove(path);
    }
    {
        const std::string path = dir + "/big.webp";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite("RIFF\xff\xff\xff\x0fWEBPVP8 ", 1, 16, f);
        ASSERT_EQ(ftruncate(fileno(f), 40 << 20), 0);
        std::fclose(f);
        Lines log;
        EXPECT_FALSE(ImageCodec::DecodeFile(path, 1024));
        EXPECT_TRUE(log.Has(LogLevel::Error, "WebP file too large (40 MiB, at most 32 MiB)"));
    }
    // A FIFO and a directory under a photo's name: refused at once, never opened for a read
    // that would block.
    const std::string fifo = dir + "/photo.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir}) {
        Lines log;
        EXPECT_FALSE(ImageCodec::DecodeFile(path, 1024));
        EXPECT_TRUE(log.Has(LogLevel::Error, "not a regular file"));
    }
}

// A decode on a worker reports its progress up to the end, and stops when cancelled: no image,
// an info line, no error.
TEST_F(PhotoFormats, ProgressAndCancelInEveryFormat) {
    const Bitmap photo = testimg::Face(1600, 1200, 4);
    testimg::WriteFile(dir + "/p.png", testimg::Png(photo));
    testimg::WriteFile(dir + "/p.jpg", testimg::Jpeg(photo));
    testimg::WriteFile(dir + "/pp.jpg", ProgressiveJpeg(photo, TJSAMP_420));
    Run("cwebp -quiet -q 80 " + dir + "/p.png -o " + dir + "/p.webp");
    Run("heif-enc -q 60 " + dir + "/p.png -o " + dir + "/p.heic");
    Run("heif-enc -A -p chroma=422 -q 60 " + dir + "/p.png -o " + dir + "/p.avif");
    for (const char* name : {"p.png", "p.jpg", "pp.jpg", "p.webp", "p.heic", "p.avif"}) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name;
        {
            DecodeControl control;
            ASSERT_TRUE(ImageCodec::DecodeFile(path, 1024, nullptr, &control));
            EXPECT_GE(control.progress.load(), 0.8f);
            EXPECT_LE(control.progress.load(), 1.0f);
        }
        {
            DecodeControl control;
            control.cancel = true;
            Lines log;
            EXPECT_FALSE(ImageCodec::DecodeFile(path, 1024, nullptr, &control));
            EXPECT_EQ(log.Errors(), 0);
            EXPECT_TRUE(log.Has(LogLevel::Info, "Image decode cancelled"));
        }
    }
}

}  // namespace
}  // namespace kemora
