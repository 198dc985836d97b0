// One frame of the engine core: 10,000 active components with an Update each, 10,000 live
// routines each waiting one frame, and 10,000 routines in a long wait (5 s) that none of the
// measured frames ends. Then a scene teardown: 10,000 components, each with a routine waiting,
// destroyed in one frame. Reported per call (time / items).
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

class Sleeper : public Component {
public:
    int steps = 0;
    Routine Nap(double seconds) {
        for (;;) {
            co_await Wait(seconds);
            steps++;
        }
    }
};

// A frame in which 10,000 routines sleep through a 5 s wait: what one waiting routine costs a
// frame. The routines are started spread over 5 s, so about 1/300 of them wake each frame.
void BM_FrameWithLongWaits(benchmark::State& state) {
    Log::SetConsole(false);
    World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* s = world.CreateObject("s")->AddComponent<Sleeper>();
        s->StartCoroutine(s->Nap(5.0));
        if (i % (n / 300) == 0) world.Step(1.0 / 60.0);
    }
    world.Step(1.0 / 60.0);
    for (auto _ : state) world.Step(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameWithLongWaits)->Arg(10000);

// 10,000 components, each with a routine in a 5 s wait, destroyed in one frame (a scene change):
// time per destroyed component (the frame's other work is negligible).
void BM_DestroyComponentsWithRoutines(benchmark::State& state) {
    Log::SetConsole(false);
    World world;
    const int n = static_cast<int>(state.range(0));
    std::vector<GameObject*> objects;
    for (auto _ : state) {
        state.PauseTiming();
        objects.clear();
        for (int i = 0; i < n; ++i) {
            GameObject* o = world.CreateObject("s");
            auto* s = o->AddComponent<Sleeper>();
            s->StartCoroutine(s->Nap(5.0));
            objects.push_back(o);
        }
        world.Step(1.0 / 60.0);
        state.ResumeTiming();
        for (GameObject* o : objects) world.Destroy(o);
        world.Step(1.0 / 60.0);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DestroyComponentsWithRoutines)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kemora

BENCHMARK_MAIN();
