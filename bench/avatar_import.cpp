// Importing gallery photos on a phone build, through the picker's real path (gallery stand-in,
// capped decode, RGBA PNG written to the slot), side by side with ImageMagick's
// `convert photo -resize 1024x1024 out.png` of the same file, over varied photos: a 12 MP
// plasma, a 12 MP grainy shot, a 12 MP portrait made by tools/make_face, a 4000 x 3000 PNG and
// the big ones (54 and 108 MP JPEGs, a 56 MP PNG). Each case reports the peak memory the import
// took: peak_MiB, the allocator's peak for our import, the process's peak resident size for
// convert.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <malloc.h>
#include <spng.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine/core/DataDir.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/services/FileDialog.h"
#include "engine/services/ImageCodec.h"
#include "engine/ui/Graphic.h"
#include "game/personal/AvatarPicker.h"
#include "game/progress/AvatarCache.h"
#include "game/progress/MainSetup.h"

// POSIX leaves this declaration to the program; posix_spawn below takes it so that convert runs
// with the bench's own environment.
extern char** environ;

// A counting hook over the allocator, for the import's peak: every malloc of the process.
extern "C" {
// glibc's own entry points. The replacements below forward to them, because calling malloc from
// inside malloc would recurse without end.
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {
// Bytes held now, by usable block size. Constant-initialised, so allocations made before main are
// already counted correctly.
std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};

// Adds delta to the live total and raises the peak if needed. fetch_add returns the old value,
// hence the second "+ delta". With 100 live, a peak of 120 and a delta of 50, now is 150 and the
// exchange turns 120 into 150. If another thread has stored 160 meanwhile, the failed exchange
// reloads peak as 160 and the loop ends. It must not allocate, since the allocator calls it.
void Note(long long delta) {
    const long long now = gLive.fetch_add(delta, std::memory_order_relaxed) + delta;
    long long peak = gPeak.load(std::memory_order_relaxed);
    while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
// The usable size can be asked again when the block is freed, so no header with the requested size
// is needed. Null counts as 0, so a failed allocation or free(nullptr) changes nothing.
long long Usable(void* p) { return p ? static_cast<long long>(malloc_usable_size(p)) : 0; }
}  // namespace

extern "C" {
void* malloc(size_t n) noexcept {
    void* p = __libc_malloc(n);
    Note(Usable(p));
    return p;
}
void free(void* p) noexcept {
    // The size must be read while the block still exists, so this comes before the release.
    Note(-Usable(p));
    __libc_free(p);
}
void* calloc(size_t n, size_t size) noexcept {
    void* p = __libc_calloc(n, size);
    Note(Usable(p));
    return p;
}
void* realloc(void* old, size_t n) noexcept {
    // Taken first, because realloc may release the old block.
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
// Goes through the memalign above, which does the counting, so the block is counted once.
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
using RowFn = std::function<void(int y, std::uint8_t* rgb)>;

std::string Dir() {
    static std::string dir = [] {
        std::string d = fs::temp_directory_path() / "kemora-bench-avatar";
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Asks fill for rows 0 to h - 1 in order and compresses each at once from a single reused buffer.
// A 12000-pixel-wide photo therefore needs a 36,000-byte row here, not the whole picture in
// memory.
void WriteJpeg(const std::string& path, int w, int h, const RowFn& fill) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before this call; the quality comes
    // after it, or the defaults would overwrite it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 92, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        fill(y, row.data());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// A short write becomes an spng error instead of passing unnoticed to the encoder.
int WritePngStream(spng_ctx*, void* user, void* src, std::size_t length) {
    return std::fwrite(src, 1, length, static_cast<std::FILE*>(user)) == length ? 0 : SPNG_IO_ERROR;
}

void WritePng(const std::string& path, int w, int h, const RowFn& fill) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_png_stream(ctx, &WritePngStream, f);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(w);
    ihdr.height = static_cast<std::uint32_t>(h);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx, &ihdr);
    // With the progressive flag this call only prepares the encoder, hence the null image; the
    // pixels follow row by row. The finalize flag has the closing chunk written after the last
    // row.
    spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        fill(y, row.data());
        spng_encode_row(ctx, row.data(), row.size());
    }
    spng_ctx_free(ctx);
    std::fclose(f);
}

// The returned function captures by value because it outlives this call.
RowFn Plasma(int w, int h, int grainAmount) {
    return [w, h, grainAmount](int y, std::uint8_t* row) {
        // Seeded from the row number, so a row's grain is the same in every run and whatever order
        // rows are asked for.
        std::mt19937 rng(static_cast<unsigned>(y) * 7919u + 1);
        std::uniform_int_distribution<int> grain(-grainAmount, grainAmount);
        for (int x = 0; x < w; ++x) {
            const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
            // One offset is shared by the three channels, so grain changes brightness more than
            // hue. The waves span 38 to 218, so an amount of 40 can reach -2 or 258, which is why
            // the sums are clamped.
            const int g = grainAmount ? grain(rng) : 0;
            row[x * 3 + 0] = static_cast<std::uint8_t>(std::clamp(int(128 + 90 * std::sin(6 * u + 2 * v)) + g, 0, 255));
            row[x * 3 + 1] = static_cast<std::uint8_t>(std::clamp(int(128 + 90 * std::sin(5 * v - 3 * u)) + g, 0, 255));
            row[x * 3 + 2] = static_cast<std::uint8_t>(std::clamp(int(128 + 90 * std::cos(4 * (u + v))) + g, 0, 255));
        }
    };
}

// The photo files, made once per run.
const std::string& Photo(const std::string& name) {
    static std::map<std::string, std::string> made;
    // References into a std::map survive later insertions, so a returned path stays valid as more
    // photos are made.
    if (auto it = made.find(name); it != made.end()) return it->second;
    const std::string dir = Dir();
    std::string path;
    if (name == "plasma12") WriteJpeg(path = dir + "/plasma12.jpg", 4000, 3000, Plasma(4000, 3000, 6));
    if (name == "grain12") WriteJpeg(path = dir + "/grain12.jpg", 4000, 3000, Plasma(4000, 3000, 40));
    if (name == "portrait12") {
        path = dir + "/portrait12.jpg";
        std::system((std::string(KEMORA_MAKE_FACE) + " " + path + " 3000 4000 1 > /dev/null").c_str());
    }
    if (name == "png12") WritePng(path = dir + "/plasma12.png", 4000, 3000, Plasma(4000, 3000, 6));
    if (name == "jpeg54") WriteJpeg(path = dir + "/plasma54.jpg", 9000, 6000, Plasma(9000, 6000, 6));
    if (name == "jpeg108") WriteJpeg(path = dir + "/plasma108.jpg", 12000, 9000, Plasma(12000, 9000, 6));
    if (name == "png56") WritePng(path = dir + "/plasma56.png", 8000, 7000, Plasma(8000, 7000, 6));
    return made[name] = path;
}

// The benchmark argument indexes this table. Both DenseRange(0, 6) registrations must change with
// its length, and the shared order pairs the import with convert on the same photo.
const char* const kCases[] = {"plasma12", "grain12", "portrait12", "png12", "jpeg54", "jpeg108", "png56"};

// Runs one import before the timed loop to measure memory, then times repeated imports of the same
// photo.
void BM_PhoneImport(benchmark::State& state) {
    Log::SetConsole(false);
    const std::string photo = Photo(kCases[state.range(0)]);
    std::string dir = Dir() + "/data";
    fs::create_directories(dir);
    DataDir::Override(dir);
    Prefs::Close();
    World world;
    world.BeginBuild();
    world.CreateObject("MainSetup")->AddComponent<MainSetup>()->isMobile = true;
    GameObject* o = world.CreateObject("picker");
    auto* im = o->AddComponent<Image>();
    auto* picker = o->AddComponent<AvatarPicker>();
    picker->avatarType = Avatar::myAvatar;
    picker->avatarImage = im;
    world.EndBuild();
    setenv("KEMORA_PICK_FILE", photo.c_str(), 1);
    // Peak allocation of one import above what the process held before it.
    const long long before = gLive.load();
    // Drops any higher peak left by making the photo or by an earlier case.
    gPeak = before;
    // The gallery answer arrives on the main loop; the photo decodes on the picker's worker while
    // frames run, and the picker takes it in a frame's update.
    auto import = [&] {
        picker->ChangeAvatar();
        FileDialog::Shared().Poll();
        while (picker->importing()) world.Step(1.0 / 60.0);
    };
    import();
    // Read before the timed loop, so it covers the first import alone.
    const long long peak = gPeak.load() - before;
    for (auto _ : state) import();
    unsetenv("KEMORA_PICK_FILE");
    state.SetLabel(kCases[state.range(0)]);
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["stored_bytes"] = static_cast<double>(fs::file_size(DataDir::File("myAvatar.png")));
}
// Wall time, because the decode runs on a worker thread that the main thread's CPU time would
// miss.
BENCHMARK(BM_PhoneImport)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageMagickConvertResize(benchmark::State& state) {
    const std::string photo = Photo(kCases[state.range(0)]);
    const std::string out = Dir() + "/convert.png";
    const std::string convert = "/usr/bin/convert";
    std::vector<std::string> args = {convert, photo, "-resize", "1024x1024", out};
    std::vector<char*> argv;
    // These pointers lead into args, which must stay unchanged while argv is in use.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    long peakKiB = 0;
    for (auto _ : state) {
        pid_t pid = -1;
        if (posix_spawn(&pid, convert.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("ImageMagick's convert is not installed (apt-get install imagemagick)");
            break;
        }
        int status = 0;
        rusage usage{};
        // wait4 reports the usage of this one child, so earlier runs don't colour its peak.
        wait4(pid, &status, 0, &usage);
        peakKiB = std::max(peakKiB, usage.ru_maxrss);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("convert failed");
            break;
        }
    }
    state.SetLabel(kCases[state.range(0)]);
    // Linux gives ru_maxrss in KiB, so 204800 becomes 200 MiB.
    state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024.0;
}
// Wall time again: the work happens in a child process, outside the bench's own CPU time.
BENCHMARK(BM_ImageMagickConvertResize)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kemora

BENCHMARK_MAIN();
