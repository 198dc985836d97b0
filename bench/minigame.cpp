// The runner's per-frame cost during the proposal level's run: the whole mini-game stage
// (physics steps, spawner, movers, background, runners, panels) stepped at 60 fps with the
// score speed-up, obstacles kept coming; and the physics step alone on the same scene.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/DataDir.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Physics2D.h"
#include "game/minigame/DinoController.h"
#include "game/minigame/MiniGameManager.h"
#include "game/minigame/ObstacleSpawner.h"
#include "game/progress/KemoraData.h"
#include "game/story/GameManager.h"
#include "scenes/level/MiniGameStage.h"

namespace kemora {
namespace {

struct Run {
    World world;
    MiniGameManager* m = nullptr;
    Run() {
        Log::SetConsole(false);
        KemoraData::SetLevel(33);
        world.CreateObject("GameManager")->AddComponent<GameManager>();
        GameObject* root = BuildMiniGameStage(world);
        BuildOfflineRunner(world);  // as the level scene builds them
        m = root->GetComponent<MiniGameManager>();
        world.Step(1.0 / 60.0);
        root->SetActive(true);
        m->ShowMiniGame();
        m->spawner->spawnInterval = 0.6f;  // a busy stretch: more obstacles alive than usual
        m->dino->SetEnabled(false);        // nobody dies, the run goes on
        for (int i = 0; i < 300; ++i) world.Step(1.0 / 60.0);
    }
    // Keeps the scripted run going: once a won run has closed the mini-game, a new one starts.
    void KeepRunning() {
        if (!m->gameObject().activeInHierarchy()) {
            m->gameObject().SetActive(true);
            m->RestartMiniGame();
            m->dino->SetEnabled(false);
        }
    }
};

void BM_MinigameFrame(benchmark::State& state) {
    Run run;
    for (auto _ : state) {
        run.KeepRunning();
        run.world.Step(1.0 / 60.0);
    }
    state.counters["obstacles"] = static_cast<double>(run.m->spawner->activeObstacles.size());
    state.counters["steps_per_frame"] =
        static_cast<double>(Physics2D::Find(run.world)->stepCount()) / static_cast<double>(state.iterations() + 301);
    state.counters["time_scale"] = Time::timeScale();
}
BENCHMARK(BM_MinigameFrame)->Unit(benchmark::kMicrosecond);

void BM_MinigamePhysicsStep(benchmark::State& state) {
    Run run;
    Physics2D* p = Physics2D::Find(run.world);
    for (auto _ : state) p->Step(0.02f);
    state.counters["bodies"] = static_cast<double>(p->bodyCount());
}
BENCHMARK(BM_MinigamePhysicsStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kemora

int main(int argc, char** argv) {
    // A throw-away data folder: the run stores its flag and level like the game does.
    std::string dir = (std::filesystem::temp_directory_path() / "kemora-bench-minigame").string();
    std::filesystem::create_directories(dir);
    kemora::DataDir::Override(dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
