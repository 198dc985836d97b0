// Whole-process benchmark: the kemora executable plays headless with best answers, levels 0 to
// 5 and the whole story (levels 0 to 33, each girl); reports game seconds played per wall
// second (goal: at least 1400 for the whole story) and per CPU second of the process, the process's own peak
// resident memory, and beside them the floor of the same binary on this host in the same run
// (a headless start that plays no frame: `--headless --seconds 0`) and the load average.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchHost.h"

namespace {

using kemora::bench::ProcessRun;
using kemora::bench::RunKemora;

std::string TempDir() {
    char tmpl[] = "/tmp/kemora-bench-XXXXXX";
    return mkdtemp(tmpl);
}

void Autoplay(benchmark::State& state, int girl, int untilLevel) {
    double gameSeconds = 0, wallSeconds = 0, cpuSeconds = 0, peakMiB = 0, startFloor = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {  // the floor, in the same minute: start, build the menu, quit
            const std::string dir = TempDir();
            ProcessRun bare = RunKemora({"--headless", "--data-dir", dir, "--seconds", "0"});
            std::filesystem::remove_all(dir);
            if (bare.status != 0) {
                state.SkipWithError("the bare headless start failed");
                return;
            }
            startFloor += bare.wallSeconds;
        }
        state.ResumeTiming();
        const std::string dir = TempDir();
        ProcessRun run = RunKemora({"--headless", "--data-dir", dir, "--girl", std::to_string(girl), "--autoplay", "best",
                                    "--until-level", std::to_string(untilLevel), "--seed", "3"});
        std::filesystem::remove_all(dir);
        wallSeconds += run.wallSeconds;
        cpuSeconds += run.cpuSeconds;
        peakMiB = std::max(peakMiB, run.peakMiB);
        size_t at = run.output.find("; game time ");
        if (run.status != 0 || at == std::string::npos) {
            state.SkipWithError("autoplay run failed");
            return;
        }
        gameSeconds += std::atof(run.output.c_str() + at + 12);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["game_s"] = gameSeconds / n;
    state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
    // The same without the start-up every run pays (the floor): the frames' own speed.
    state.counters["game_s_per_wall_s_past_start"] = gameSeconds / std::max(1e-9, wallSeconds - startFloor);
    // CPU time moves less with the host's load than wall time does (the process is one thread
    // but for the writer's saves).
    state.counters["game_s_per_cpu_s"] = gameSeconds / std::max(1e-9, cpuSeconds);
    state.counters["start_floor_s"] = startFloor / n;
    state.counters["peak_MiB"] = peakMiB;
    state.counters["load_1m"] = kemora::bench::LoadAverage1();
}

void BM_AutoplayLevels0to5(benchmark::State& state) { Autoplay(state, 1, 6); }
BENCHMARK(BM_AutoplayLevels0to5)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole story for girl N (1 to 3), up to the stored level 34.
void BM_AutoplayWholeStory(benchmark::State& state) { Autoplay(state, int(state.range(0)), 34); }
BENCHMARK(BM_AutoplayWholeStory)->DenseRange(1, 3)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kemora::bench::AddHostContext();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
