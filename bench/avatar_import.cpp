// Importing a 12-megapixel gallery photo on a phone build, through the picker's real path
// (gallery stand-in, capped decode, RGBA PNG written to the slot), side by side with
// ImageMagick's `convert photo.jpg -resize 1024x1024 out.png` of the same file.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

extern char** environ;

namespace kemora {
namespace {

// A 4000 x 3000 photo-like JPEG: smooth colour fields with fine grain, so the decoder does the
// work a real camera picture asks of it.
const std::string& PhotoPath() {
    static std::string path = [] {
        std::string dir = std::filesystem::temp_directory_path() / "kemora-bench-avatar";
        std::filesystem::create_directories(dir);
        const int w = 4000, h = 3000;
        std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> grain(-12, 12);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                const int g = grain(rng);
                p[0] = static_cast<unsigned char>(std::clamp(120 + 100 * x / w + g, 0, 255));
                p[1] = static_cast<unsigned char>(std::clamp(90 + 120 * y / h + g, 0, 255));
                p[2] = static_cast<unsigned char>(std::clamp(160 + ((x / 37 + y / 29) % 2) * 40 + g, 0, 255));
            }
        tjhandle tj = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, 92, 0);
        std::string file = dir + "/photo12mp.jpg";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
        tjFree(out);
        tjDestroy(tj);
        return file;
    }();
    return path;
}

void BM_PhoneImportToCappedPng(benchmark::State& state) {
    Log::SetConsole(false);
    const std::string photo = PhotoPath();
    std::string dir = std::filesystem::temp_directory_path() / "kemora-bench-avatar/data";
    std::filesystem::create_directories(dir);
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
    for (auto _ : state) {
        picker->ChangeAvatar();
        FileDialog::Shared().Poll();  // the gallery answer arrives on the main loop
    }
    unsetenv("KEMORA_PICK_FILE");
    state.counters["stored_bytes"] = static_cast<double>(std::filesystem::file_size(DataDir::File("myAvatar.png")));
}
BENCHMARK(BM_PhoneImportToCappedPng)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of the import, for the breakdown: the capped decode and the PNG encode.
void BM_CappedDecodeOnly(benchmark::State& state) {
    Log::SetConsole(false);
    const std::string photo = PhotoPath();
    for (auto _ : state) benchmark::DoNotOptimize(ImageCodec::DecodeFile(photo, 1024));
}
BENCHMARK(BM_CappedDecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PngEncodeOnly(benchmark::State& state) {
    std::optional<Bitmap> bmp = ImageCodec::DecodeFile(PhotoPath(), 1024);
    for (auto _ : state) benchmark::DoNotOptimize(ImageCodec::EncodePng(bmp->rgba, bmp->width, bmp->height));
}
BENCHMARK(BM_PngEncodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageMagickConvertResize(benchmark::State& state) {
    const std::string photo = PhotoPath();
    const std::string out = std::filesystem::temp_directory_path() / "kemora-bench-avatar/convert.png";
    std::vector<std::string> args = {"convert", photo, "-resize", "1024x1024", out};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = -1;
        if (posix_spawnp(&pid, "convert", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("ImageMagick's convert is not installed");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("convert failed");
            break;
        }
    }
}
BENCHMARK(BM_ImageMagickConvertResize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kemora

BENCHMARK_MAIN();
