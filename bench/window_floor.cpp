// The floor of a frame on this host: a bare SDL2 + OpenGL 3.3 window (event pump, clear,
// glFinish, present; vsync off) at 1280x720 and 1920x1080, 600 frames each, with the load
// average beside it. bench_scene_frames measures the same floor before each scene and prints
// its frame times as multiples of it.
//
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_window_floor
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/BenchHost.h"

namespace {

void BM_WindowFloor(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY; run under xvfb-run -s '-screen 0 1920x1080x24'");
        return;
    }
    kemora::bench::Floor f;
    for (auto _ : state) f = kemora::bench::MeasureFloor(w, h);
    if (!f.ok) {
        state.SkipWithError("the bare window could not be made");
        return;
    }
    state.counters["median_ms"] = f.median;
    state.counters["p99_ms"] = f.p99;
    state.counters["load_1m"] = kemora::bench::LoadAverage1();
}
BENCHMARK(BM_WindowFloor)->Args({1280, 720})->Args({1920, 1080})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kemora::bench::AddHostContext();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
