// Whole-process benchmark: the kemora executable plays headless with best answers, levels 0 to
// 5 and the whole story (levels 0 to 33, each girl); reports game seconds played per wall
// second (goal: at least 1000) and the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string KemoraPath() {
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "app" / "kemora").string();
}

void Autoplay(benchmark::State& state, int girl, int untilLevel) {
    std::string bin = KemoraPath();
    double gameSeconds = 0, wallSeconds = 0;
    long peakKiB = 0;
    for (auto _ : state) {
        char tmpl[] = "/tmp/kemora-bench-XXXXXX";
        std::string dir = mkdtemp(tmpl);
        std::string cmd = bin + " --headless --data-dir " + dir + " --girl " + std::to_string(girl) +
                          " --autoplay best --until-level " + std::to_string(untilLevel) + " --seed 3 2>&1";
        auto start = std::chrono::steady_clock::now();
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[4096];
        size_t n;
        while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        int status = p ? pclose(p) : -1;
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);  // the largest child so far: the runs are alike
        peakKiB = usage.ru_maxrss;
        std::filesystem::remove_all(dir);
        size_t at = out.find("; game time ");
        if (status != 0 || at == std::string::npos) {
            state.SkipWithError("autoplay run failed");
            return;
        }
        gameSeconds += std::atof(out.c_str() + at + 12);
    }
    state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
    state.counters["peak_MiB"] = double(peakKiB) / 1024.0;
}

void BM_AutoplayLevels0to5(benchmark::State& state) { Autoplay(state, 1, 6); }
BENCHMARK(BM_AutoplayLevels0to5)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole story for girl N (1 to 3), up to the stored level 34.
void BM_AutoplayWholeStory(benchmark::State& state) { Autoplay(state, int(state.range(0)), 34); }
BENCHMARK(BM_AutoplayWholeStory)->DenseRange(1, 3)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
