// The crafted-photo table, measured: each photo is picked on the desktop path in a fresh process
// of its own (this program run again with --import FILE), with a world and a picker as the game
// has them, and frames run until the import is over. Per photo: whether it was imported or
// refused, the main thread's CPU time over the whole import (the frames included), the wall
// time, and the process's peak resident size (getrusage). The photos are written at run time
// into $TMPDIR/kemora-crafted (kept between runs; delete the folder to remake them).
//   build/bench/bench_crafted_photos            the table
#include <spng.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <turbojpeg.h>

#include "engine/core/DataDir.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/services/FileDialog.h"
#include "engine/ui/Graphic.h"
#include "game/personal/AvatarPicker.h"
#include "game/progress/MainSetup.h"

namespace fs = std::filesystem;
using namespace kemora;

namespace {

using RowFn = std::function<void(int y, std::uint8_t* rgb)>;

// The row depends only on its arguments, so a photo comes out the same every time it is made. Each
// channel is 128 plus or minus 90, which stays within 38 to 218, so the cast to a byte never
// wraps.
void Plasma(int w, int h, int y, std::uint8_t* row) {
    for (int x = 0; x < w; ++x) {
        // u and v are fractions of the width and height, so the pattern stretches with the photo:
        // 640 x 320 and 4000 x 3000 show the same waves, not more of them.
        const double u = double(x) / w, v = double(y) / h;
        row[x * 3 + 0] = std::uint8_t(128 + 90 * std::sin(6 * u + 2 * v));
        row[x * 3 + 1] = std::uint8_t(128 + 90 * std::sin(5 * v - 3 * u));
        row[x * 3 + 2] = std::uint8_t(128 + 90 * std::cos(4 * (u + v)));
    }
}

// Builds the whole raster first, then compresses it at quality 90: a 4000 x 3000 photo holds
// 36,000,000 bytes of RGB while the encoder runs.
std::vector<std::uint8_t> JpegBytes(int w, int h, bool progressive, int subsampling) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) Plasma(w, h, y, &rgb[std::size_t(y) * w * 3]);
    tjhandle tj = tjInitCompress();
    // A null buffer with size 0 makes TurboJPEG allocate the output itself, so it has to be
    // released with tjFree, after the bytes are copied into the vector.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, rgb.data(), w, w * 3, h, TJPF_RGB, &out, &size, subsampling, 90,
                progressive ? TJFLAG_PROGRESSIVE : 0);
    std::vector<std::uint8_t> jpeg(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// spng calls this for each piece of encoded output, with the FILE* given to spng_set_png_stream as
// user. A short write is reported as an I/O error so that encoding stops.
int WritePngStream(spng_ctx*, void* user, void* src, std::size_t length) {
    return std::fwrite(src, 1, length, static_cast<std::FILE*>(user)) == length ? 0 : SPNG_IO_ERROR;
}

// A 20000 x 20000 grey PNG (400 MP), written row by row.
void GreyPng(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_png_stream(ctx, &WritePngStream, f);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_ihdr ihdr{};
    ihdr.width = ihdr.height = 20000;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
    spng_set_ihdr(ctx, &ihdr);
    // With the progressive flag this call only starts the encoding, hence the null image; the
    // pixels follow through spng_encode_row. The finalize flag has the PNG's end written after the
    // last row.
    spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    std::vector<std::uint8_t> row(20000);
    for (int y = 0; y < 20000; ++y) {
        // A checkerboard of tiles 97 wide and 89 high: x = 100, y = 0 gives 1 + 0, odd, so 140; x
        // = 100, y = 89 gives 1 + 1, even, so 90. One 20,000-byte row is reused, so the 400 MB
        // raster never exists in memory.
        for (int x = 0; x < 20000; ++x) row[x] = std::uint8_t((x / 97 + y / 89) % 2 ? 140 : 90);
        spng_encode_row(ctx, row.data(), row.size());
    }
    spng_ctx_free(ctx);
    std::fclose(f);
}

struct Case {
    const char* name;
    std::string file;
};

// A file that exists is kept whatever it holds, so a changed recipe has no effect until the old
// file is gone. The returned order is the order of the table's rows.
std::vector<Case> MakeCases(const std::string& dir) {
    fs::create_directories(dir);
    auto made = [&](const std::string& f) { return fs::exists(dir + "/" + f); };
    if (!made("markers.jpg")) {
        // 100,000 empty APP1 markers before a 12 MP photo.
        std::vector<std::uint8_t> jpeg = JpegBytes(4000, 3000, false, TJSAMP_420);
        // A JPEG must open with its two-byte start marker, so the padding goes in after those two
        // bytes.
        std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
        // The length field counts its own two bytes, so 2 means an empty payload. The loop adds 4
        // x 100,000 = 400,000 bytes.
        for (int i = 0; i < 100000; ++i) out.insert(out.end(), {0xFF, 0xE1, 0x00, 0x02});
        out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
        Write(dir + "/markers.jpg", out);
    }
    if (!made("progressive128.jpg")) {
        // A 128 MP 4:4:4 progressive header (16000 x 8000) over 1.7 MB of scan data: the frame
        // header of a real progressive file, grown.
        std::vector<std::uint8_t> jpeg = JpegBytes(640, 320, true, TJSAMP_444);
        // FF C2 starts a progressive frame header: marker, two length bytes, one precision byte,
        // then height at i + 5 and width at i + 7, high byte first. 8000 becomes 1F 40 and 16000
        // becomes 3E 80. The loop bound keeps i + 8 inside the file.
        for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
            if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
                jpeg[i + 5] = 8000 >> 8;
                jpeg[i + 6] = 8000 & 0xFF;
                jpeg[i + 7] = 16000 >> 8;
                jpeg[i + 8] = 16000 & 0xFF;
                break;
            }
        jpeg.resize(1700000, 0);
        Write(dir + "/progressive128.jpg", jpeg);
    }
    if (!made("progressive12.jpg")) Write(dir + "/progressive12.jpg", JpegBytes(4000, 3000, true, TJSAMP_420));
    if (!made("grey400.png")) GreyPng(dir + "/grey400.png");
    if (!made("big511.jpg")) {
        // A 12 MP photo behind 511 MB of APP2 padding (a sparse file: only marker headers written).
        std::vector<std::uint8_t> jpeg = JpegBytes(4000, 3000, false, TJSAMP_420);
        std::FILE* f = std::fopen((dir + "/big511.jpg").c_str(), "wb");
        std::fwrite(jpeg.data(), 1, 2, f);
        // A segment takes 65,537 bytes: 2 for the marker and 65,535 for the length field and
        // payload. Division rounds down, so padding plus photo never exceeds 511 MiB; a
        // 1,000,000-byte photo would get 8160 segments.
        const std::uint64_t markers = ((511ull << 20) - jpeg.size()) / 65537;
        const std::uint8_t header[4] = {0xFF, 0xE2, 0xFF, 0xFF};
        for (std::uint64_t i = 0; i < markers; ++i) {
            // Segment 0 starts at byte 2, segment 1 at 65,539. Seeking past the end leaves a gap
            // that reads as zeros.
            fseeko(f, off_t(2 + i * 65537), SEEK_SET);
            std::fwrite(header, 1, 4, f);
        }
        fseeko(f, off_t(2 + markers * 65537), SEEK_SET);
        std::fwrite(jpeg.data() + 2, 1, jpeg.size() - 2, f);
        std::fclose(f);
    }
    // If one of the three is missing, all are made again from the same source picture.
    if (!made("photo12.webp") || !made("photo12.heic") || !made("photo12.avif")) {
        std::vector<std::uint8_t> jpeg = JpegBytes(4000, 3000, false, TJSAMP_420);
        Write(dir + "/src.jpg", jpeg);
        const std::string s = dir + "/src.jpg";
        std::system(("convert " + s + " " + dir + "/src.png").c_str());
        std::system(("cwebp -quiet -q 85 " + dir + "/src.png -o " + dir + "/photo12.webp").c_str());
        std::system(("heif-enc -q 60 " + dir + "/src.png -o " + dir + "/photo12.heic > /dev/null").c_str());
        std::system(("heif-enc -A -p chroma=422 -q 60 " + dir + "/src.png -o " + dir + "/photo12.avif > /dev/null").c_str());
    }
    return {{"100,000 APP1 markers + 12 MP JPEG", dir + "/markers.jpg"},
            {"progressive 128 MP 4:4:4 JPEG", dir + "/progressive128.jpg"},
            {"progressive 12 MP 4:2:0 JPEG", dir + "/progressive12.jpg"},
            {"400 MP grey PNG", dir + "/grey400.png"},
            {"511 MB JPEG (12 MP)", dir + "/big511.jpg"},
            {"12 MP WebP", dir + "/photo12.webp"},
            {"12 MP HEIC", dir + "/photo12.heic"},
            {"12 MP AVIF", dir + "/photo12.avif"}};
}

// Counts the calling thread alone: work on other threads and time spent asleep are left out. Only
// the difference of two readings means anything.
double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// The child: one desktop pick of `file`, frames until it is over; prints one line.
int Import(const std::string& file) {
    // The parent takes the first line of stdout as the result, so nothing may be printed there
    // before it.
    Log::SetConsole(false);
    bool refused = false;
    Log::AddListener([&](LogLevel level, const std::string& line) {
        if (level == LogLevel::Error) {
            refused = true;
            std::fprintf(stderr, "  %s\n", line.c_str());
        }
    });
    // The process id gives each child its own folder, so a myAvatar.png from another photo can't
    // pass for this one's.
    const std::string data = fs::temp_directory_path() / ("kemora-crafted-data-" + std::to_string(getpid()));
    fs::create_directories(data);
    DataDir::Override(data);
    Prefs::Close();
    World world;
    world.BeginBuild();
    world.CreateObject("MainSetup")->AddComponent<MainSetup>()->isMobile = false;
    GameObject* o = world.CreateObject("picker");
    auto* im = o->AddComponent<Image>();
    auto* picker = o->AddComponent<AvatarPicker>();
    picker->avatarType = Avatar::myAvatar;
    picker->avatarImage = im;
    world.EndBuild();
    setenv("KEMORA_PICK_FILE", file.c_str(), 1);
    // Both clocks start after the world is built, so set-up is not charged to the photo.
    const double cpu0 = ThreadCpu();
    const auto wall0 = std::chrono::steady_clock::now();
    picker->ChangeAvatar();
    FileDialog::Shared().Poll();
    int frames = 0;
    double longestFrame = 0;
    while (picker->importing()) {
        const double before = ThreadCpu();
        world.Step(1.0 / 60.0);
        // Covers world steps inside the loop only. The pick, the poll and the closing step count
        // towards the total CPU time but not here.
        longestFrame = std::max(longestFrame, ThreadCpu() - before);
        ++frames;
        usleep(16000);  // a frame's pace: the main thread waits for vsync in the game
    }
    world.Step(1.0 / 60.0);
    const double cpu = ThreadCpu() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    // Linux gives ru_maxrss in KiB, hence the division by 1024. It is a high-water mark that never
    // falls, so photos sharing a process would hide each other's peaks.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Success needs both the stored picture and no error-level log line.
    const bool stored = fs::exists(data + "/myAvatar.png");
    // The field order and the | separators must match the sscanf in main.
    std::printf("%s|%.3f|%.4f|%.2f|%.1f|%d\n", stored && !refused ? "imported" : "refused", cpu, longestFrame, wall,
                usage.ru_maxrss / 1024.0, frames);
    fs::remove_all(data);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--import") return Import(argv[2]);
    const std::vector<Case> cases = MakeCases(fs::temp_directory_path() / "kemora-crafted");
    std::printf("| Photo | Result | Main-thread CPU (s) | Longest frame (s) | Wall (s) | Peak RSS (MiB) |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Case& c : cases) {
        const std::string cmd = std::string(argv[0]) + " --import '" + c.file + "'";
        std::FILE* p = popen(cmd.c_str(), "r");
        char line[256] = {};
        // A child that dies before printing yields no line; its row says so and the table goes on.
        if (!p || !std::fgets(line, sizeof line, p)) {
            std::printf("| %s | no result |\n", c.name);
            if (p) pclose(p);
            continue;
        }
        pclose(p);
        char result[32] = {};
        double cpu = 0, frame = 0, wall = 0, rss = 0;
        int frames = 0;
        // The width 31 leaves room for the terminator in result[32]. A line such as
        // "imported|0.412|0.0100|1.73|210.5|95" fills all six values; the frame count is read but
        // not shown.
        std::sscanf(line, "%31[^|]|%lf|%lf|%lf|%lf|%d", result, &cpu, &frame, &wall, &rss, &frames);
        std::printf("| %s | %s | %.3f | %.4f | %.2f | %.1f |\n", c.name, result, cpu, frame, wall, rss);
        std::fflush(stdout);
    }
    return 0;
}
