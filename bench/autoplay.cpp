// Whole-process benchmark: the kemora executable plays levels 0 to 5 headless with best
// answers; reports game seconds played per wall second (goal: at least 1000).
#include <benchmark/benchmark.h>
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

void BM_AutoplayLevels0to5(benchmark::State& state) {
    std::string bin = KemoraPath();
    double gameSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        char tmpl[] = "/tmp/kemora-bench-XXXXXX";
        std::string dir = mkdtemp(tmpl);
        std::string cmd = bin + " --headless --data-dir " + dir +
                          " --girl 1 --autoplay best --until-level 6 --seed 3 2>&1";
        auto start = std::chrono::steady_clock::now();
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[4096];
        size_t n;
        while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        int status = p ? pclose(p) : -1;
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
}
BENCHMARK(BM_AutoplayLevels0to5)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
