// One frame of the engine core: 10,000 active components with an Update each, and 10,000
// live routines each waiting one frame. Reported per call (time / items).
#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace kemora {
namespace {

class Ticker : public Component {
public:
    int ticks = 0;
    void Update() override { ticks++; }
};

class Looper : public Component {
public:
    int steps = 0;
    Routine Loop() {
        for (;;) {
            co_await NextFrame();
            steps++;
        }
    }
};

void BM_FrameWithUpdates(benchmark::State& state) {
    Log::SetConsole(false);
    World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) world.CreateObject("t")->AddComponent<Ticker>();
    world.Step(1.0 / 60.0);
    for (auto _ : state) world.Step(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameWithUpdates)->Arg(10000);

void BM_FrameWithRoutines(benchmark::State& state) {
    Log::SetConsole(false);
    World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        // Routines live on a component without an Update of its own.
        auto* l = world.CreateObject("r")->AddComponent<Looper>();
        l->StartCoroutine(l->Loop());
    }
    world.Step(1.0 / 60.0);
    for (auto _ : state) world.Step(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameWithRoutines)->Arg(10000);

}  // namespace
}  // namespace kemora

BENCHMARK_MAIN();
