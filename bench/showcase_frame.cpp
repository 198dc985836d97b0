// The showcase at 1280x720 in a real window (xvfb-run here: llvmpipe, a software renderer):
// per-frame time over 600 frames (world step with the scene walk, GL submission, glFinish and
// present), reported as median and 99th percentile; and the cold start of the kemora process to
// its first presented frame. Both need a display. Beside them: the host, the load average and
// the frame of a bare SDL2 + GL window measured at the start of the run (BenchHost.h).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchHost.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/DataDir.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/platform/GLRenderer.h"
#include "engine/platform/TextRenderer.h"
#include "engine/platform/Window.h"
#include "engine/draw/SceneRenderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "scenes/ShowcaseScene.h"

namespace kemora {
// The bare window's frame at 1280x720, measured when the run starts.
bench::Floor gFloor;
namespace {

using Clock = std::chrono::steady_clock;

// Takes a copy because it sorts, then picks the nearest rank without interpolating. With 600
// samples, p = 0.5 gives index 300 and p = 0.99 gives 593. Needs at least one sample.
double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

std::string TempDir() {
    // mkdtemp replaces the X characters in place and creates the folder, so the template has to be
    // a writable array. The caller removes the folder.
    char tmpl[] = "/tmp/kemora-bench-XXXXXX";
    return mkdtemp(tmpl);
}

void BM_ShowcaseFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY; run under xvfb-run -s '-screen 0 1280x720x24'");
        return;
    }
    Log::SetConsole(false);
    std::string dir = TempDir();
    DataDir::Override(dir);
    Prefs::Open(DataDir::File("prefs.json"));
    NullAudioDevice audio;
    AudioSystem::SetDevice(&audio);
    auto window = Window::Create({});
    auto gl = window ? GLRenderer::Create(window->isGles()) : nullptr;
    if (!gl) {
        state.SkipWithError("no GL window");
        return;
    }
    SDL_GL_SetSwapInterval(0);  // measure the work, not the display's refresh
    Screen::SetSize(window->windowWidth(), window->windowHeight());
    auto text = TextRenderer::Create(*gl);
    std::vector<double> ms;
    {
        World world;
        EventSystem events(world);
        world.RegisterScene(kShowcaseScene, kShowcaseSceneName, [](World& w) { BuildShowcaseScene(w); });
        world.LoadSceneNow(kShowcaseScene);
        SceneRenderer scene(world, *gl, text.get());
        scene.SetDrawable(window->drawableWidth(), window->drawableHeight(), window->pixelScale());
        for (int i = 0; i < 30; ++i) {  // warm up: uploads, glyph cache
            window->PumpEvents();
            world.Step(1.0 / 60.0);
            window->Present();
        }
        for (auto _ : state) {
            ms.clear();
            for (int i = 0; i < 600; ++i) {
                auto t0 = Clock::now();
                window->PumpEvents();
                world.Step(1.0 / 60.0);
                audio.Update(1.0 / 60.0);
                glFinish();
                window->Present();
                ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
        }
    }
    AudioSystem::SetDevice(nullptr);
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["p99_ms"] = Percentile(ms, 0.99);
    state.counters["frames"] = double(ms.size());
    state.counters["load_1m"] = bench::LoadAverage1();
    if (gFloor.ok && gFloor.median > 0) {
        state.counters["floor_ms"] = gFloor.median;
        state.counters["x_floor"] = Percentile(ms, 0.5) / gFloor.median;
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ShowcaseFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// KEMORA_BIN wins. Otherwise the path is derived from this executable: build/bench/x goes up two
// levels to build and then down to build/app/kemora.
std::string KemoraBinary() {
    if (const char* env = std::getenv("KEMORA_BIN")) return env;
    auto self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "app" / "kemora").string();
}

// Wall time from starting the process to its "first frame presented" log line.
void BM_ColdStartToFirstFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY; run under xvfb-run");
        return;
    }
    std::string bin = KemoraBinary();
    if (!std::filesystem::exists(bin)) {
        state.SkipWithError("kemora binary not found; set KEMORA_BIN");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        std::string dir = TempDir();
        std::string cmd = "exec " + bin + " --showcase --seconds 0 --data-dir " + dir + " 2>&1";
        auto t0 = Clock::now();
        FILE* p = popen(cmd.c_str(), "r");
        char line[1024];
        double at = -1;
        while (p && fgets(line, sizeof line, p))
            if (at < 0 && std::string(line).find("first frame presented") != std::string::npos)
                at = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (p) pclose(p);
        std::filesystem::remove_all(dir);
        if (at < 0) {
            state.SkipWithError("kemora did not report a first frame");
            return;
        }
        ms.push_back(at);
    }
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["max_ms"] = Percentile(ms, 1.0);
    state.counters["load_1m"] = bench::LoadAverage1();
}
BENCHMARK(BM_ColdStartToFirstFrame)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kemora

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kemora::bench::AddHostContext();
    // Before any benchmark starts SDL in this process: the floor's window lives in a child.
    if (std::getenv("DISPLAY")) kemora::gFloor = kemora::bench::MeasureFloor(1280, 720);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
