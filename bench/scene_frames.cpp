// The game's real scenes in a window (xvfb-run here: Mesa llvmpipe, a software renderer): the
// menu, level 0, level 33 (the proposal level, cast of nine) at 1280x720 and 1920x1080, and its
// runner. Each scene runs in a child process through the kemora app itself (the automated player
// drives the story) with fixed 1/60 s steps and no frame pacing, so every run replays the same
// frames. Per scene: frame time median and 99th percentile over the measured frames (event
// pump, world step with the scene walk and GL submission, present) and both as multiples of a
// bare SDL2 + GL window's frame measured just before at the same size (BenchHost.h), with the
// load average; CPU time per frame across all threads (llvmpipe rasterises on many); fragments
// shaded per frame where the driver counts them (GL_ARB_pipeline_statistics_query); what the
// renderer sent per frame (triangles — the characters' and the stage's and props' — vertices,
// draw calls), checked against the scene's triangle budget; and the peak resident memory of the
// real kemora binary playing the same scene in a process of its own.
//
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_scene_frames
// KEMORA_SHOTS=DIR also saves a PNG of each scene's first measured frame into DIR.
// KEMORA_BENCH_CONTENT=DIR plays another content folder (e.g. an older copy, to compare).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "bench/BenchHost.h"
#include "app/StoryRunModes.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/SceneSearches.h"
#include "engine/platform/GLRenderer.h"
#include "engine/render/ScreenCapture.h"
#include "game/minigame/MiniGameManager.h"
#include "scenes/Options.h"

namespace kemora {
namespace {

using Clock = std::chrono::steady_clock;

// The 3D triangles a measured frame may send, on average: stage, characters and props
// together (every mesh draw; sprites and UI quads are not counted). The bench reports the
// skinned share (the characters' bodies) and the rigid one (the stage, the props, the heads,
// hair and faces) beside it.

struct Scene {
    const char* name;
    const char* prefs;      // the stored progress the run starts from ("" = a first start)
    bool autoplay;          // the automated player drives the story
    int skipFrames;         // frames before measuring (start-up, the way into the scene)
    double skipStep;        // seconds a frame while skipping
    int frames;             // frames measured, 1/60 s each
    bool runner = false;    // skipFrames count from the runner's start (at 1/60 s) instead
    int width = 1280, height = 720;
    int budget = 0;
    // Game seconds the real binary plays for its peak memory (the way into the scene and the
    // measured frames).
    double seconds = 0;
};

// The levels start after the loading screen (a few seconds); level 33's story stage plays
// for about two minutes of game time before its runner, which is reached in coarser steps and
// measured from two seconds after it starts.
const char* const kLevel33 = R"({"LEVEL_1": 33, "GIRL_TYPE": 1})";
const Scene kScenes[] = {
    {"menu", "", false, 120, 1.0 / 60.0, 600, false, 1280, 720, 8000, 12},
    {"level0", "", true, 720, 1.0 / 60.0, 600, false, 1280, 720, 20000, 22},
    {"level33", kLevel33, true, 720, 1.0 / 60.0, 600, false, 1280, 720, 40000, 22},
    {"level33_1080", kLevel33, true, 720, 1.0 / 60.0, 600, false, 1920, 1080, 40000, 22},
    {"runner", kLevel33, true, 120, 1.0 / 20.0, 600, true, 1280, 720, 16000, 130},
};

struct Result {
    double median = 0, p99 = 0, cpu = 0, mainCpu = 0, fragments = -1;
    int frames = 0, runnerFrames = 0;
    // Counts, the same on any host: per measured frame, what the renderer sent to the GPU and
    // how often the frame searched the scene.
    double triangles = 0, vertices = 0, drawCalls = 0, walks = 0, lookups = 0;
    double skinnedTriangles = 0, meshTriangles = 0;
};

using bench::Percentile;

int gOverBudget = 0;  // scenes over their triangle budget in this run

std::string WindowArg(const Scene& scene) { return std::to_string(scene.width) + "x" + std::to_string(scene.height); }

// The arguments of the scene's run: the same for the in-process child and the real binary.
std::vector<std::string> SceneArgs(const Scene& scene, const std::string& dir) {
    std::vector<std::string> args = {"--data-dir", dir, "--seed", "3", "--window", WindowArg(scene)};
    if (scene.autoplay) args.insert(args.end(), {"--girl", "1", "--autoplay", "best"});
    if (const char* content = std::getenv("KEMORA_BENCH_CONTENT")) args.insert(args.end(), {"--content-dir", content});
    return args;
}

double CpuSeconds(int who = RUSAGE_SELF) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// In the child: run the scene, write the result to `out`.
int RunScene(const Scene& scene, const std::string& dir, int out) {
    Log::SetConsole(false);
    if (*scene.prefs) std::ofstream(dir + "/prefs.json") << scene.prefs;
    std::vector<std::string> args = SceneArgs(scene, dir);
    const char* shots = std::getenv("KEMORA_SHOTS");
    if (shots && !scene.runner)
        args.insert(args.end(), {"--screenshot-after", std::to_string((scene.skipFrames - 0.5) * scene.skipStep),
                                 std::string(shots) + "/" + scene.name + ".png"});
    ParseResult parsed = ParseOptions(args);
    if (!parsed.ok) return 2;
    App app(parsed.options);
    app.Boot();
    if (StartStoryRunModes(app) >= 0) return 3;
    app.UseFixedStep(scene.skipStep);
    Application::vSyncCount = 0;

    std::vector<double> ms;
    int frame = 0;
    Clock::time_point last;
    double cpu0 = 0, mainCpu0 = 0;
    bool stats = false;
    GLuint query = 0;
    double fragments = 0;
    double triangles = 0, vertices = 0, drawCalls = 0, skinned = 0, meshTris = 0;
    uint64_t walks0 = 0, lookups0 = 0;
    bool inRunner = !scene.runner;
    int runnerFrames = 0;  // measured frames the runner was playing in
    auto runnerPlaying = [] { return MiniGameManager::instance && MiniGameManager::instance->playing; };
    app.AddFrameWatcher([&]() -> int {
        if (!inRunner) {
            if (!runnerPlaying()) return -1;
            inRunner = true;  // from here on at 1/60 s, counted as the other scenes count
            app.UseFixedStep(1.0 / 60.0);
        }
        ++frame;
        if (scene.runner && frame > scene.skipFrames && runnerPlaying()) ++runnerFrames;
        Clock::time_point now = Clock::now();
        if (frame == scene.skipFrames) {
            if (std::getenv("KEMORA_PROBE_RUNNER") && scene.runner) GLRenderer::ProbeNextFrame();
            if (shots && scene.runner) ScreenCapture::Request(std::string(shots) + "/" + scene.name + ".png");
            app.UseFixedStep(1.0 / 60.0);
            cpu0 = CpuSeconds();
            mainCpu0 = CpuSeconds(RUSAGE_THREAD);
            walks0 = SceneSearches::walks.load();
            lookups0 = SceneSearches::lookups.load();
            stats = epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query");
            if (stats) {
                glGenQueries(1, &query);
                glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, query);
            }
        } else if (frame > scene.skipFrames) {
            ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            const RenderStats& drawn = GLRenderer::LastFrameStats();
            triangles += double(drawn.triangles);
            vertices += double(drawn.vertices);
            drawCalls += drawn.drawCalls;
            skinned += double(drawn.skinnedTriangles);
            meshTris += double(drawn.meshTriangles);
            if (frame == scene.skipFrames + scene.frames) {
                Result r;
                r.cpu = (CpuSeconds() - cpu0) * 1000.0 / scene.frames;
                r.mainCpu = (CpuSeconds(RUSAGE_THREAD) - mainCpu0) * 1000.0 / scene.frames;
                r.triangles = triangles / scene.frames;
                r.vertices = vertices / scene.frames;
                r.drawCalls = drawCalls / scene.frames;
                r.skinnedTriangles = skinned / scene.frames;
                r.meshTriangles = meshTris / scene.frames;
                r.walks = double(SceneSearches::walks.load() - walks0) / scene.frames;
                r.lookups = double(SceneSearches::lookups.load() - lookups0) / scene.frames;
                if (stats) {
                    glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
                    GLuint64 n = 0;
                    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &n);
                    fragments = double(n) / scene.frames;
                    r.fragments = fragments;
                }
                r.median = Percentile(ms, 0.5);
                r.p99 = Percentile(ms, 0.99);
                r.frames = int(ms.size());
                r.runnerFrames = runnerFrames;
                if (write(out, &r, sizeof r) != ssize_t(sizeof r)) return 4;
                return 0;
            }
        }
        last = Clock::now();
        return -1;
    });
    return app.Run();
}

// The real kemora binary playing the scene's way in and its measured frames, for its own peak
// resident memory (the in-process child above shares the bench's pages and libraries).
bench::ProcessRun RunRealBinary(const Scene& scene) {
    char tmpl[] = "/tmp/kemora-scene-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    if (*scene.prefs) std::ofstream(dir + "/prefs.json") << scene.prefs;
    std::vector<std::string> args = SceneArgs(scene, dir);
    char step[32];
    std::snprintf(step, sizeof step, "%.9f", scene.skipStep);
    args.insert(args.end(), {"--frame-step", step, "--seconds", std::to_string(scene.seconds)});
    bench::ProcessRun run = bench::RunKemora(args);
    std::filesystem::remove_all(dir);
    return run;
}

void BM_SceneFrames(benchmark::State& state) {
    const Scene& scene = kScenes[state.range(0)];
    state.SetLabel(scene.name);
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY; run under xvfb-run -s '-screen 0 1920x1080x24'");
        return;
    }
    Result r;
    bench::Floor floor;
    for (auto _ : state) {
        floor = bench::MeasureFloor(scene.width, scene.height);
        char tmpl[] = "/tmp/kemora-scene-XXXXXX";
        const std::string dir = mkdtemp(tmpl);
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            _exit(RunScene(scene, dir, fds[1]));
        }
        close(fds[1]);
        ssize_t got = read(fds[0], &r, sizeof r);
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        std::filesystem::remove_all(dir);
        if (got != ssize_t(sizeof r)) {
            state.SkipWithError(("the scene run ended early (status " + std::to_string(status) + ")").c_str());
            return;
        }
    }
    const double load = bench::LoadAverage1();
    const bench::ProcessRun real = RunRealBinary(scene);
    if (real.status != 0) {
        state.SkipWithError(("kemora ended with status " + std::to_string(real.status) + ": " +
                             real.output.substr(real.output.size() > 400 ? real.output.size() - 400 : 0))
                                .c_str());
        return;
    }
    const double pixels = double(scene.width) * double(scene.height);
    state.counters["median_ms"] = r.median;
    state.counters["p99_ms"] = r.p99;
    if (floor.ok && floor.median > 0) {
        state.counters["floor_ms"] = floor.median;
        state.counters["x_floor"] = r.median / floor.median;
        state.counters["p99_x_floor"] = r.p99 / floor.median;
    }
    state.counters["load_1m"] = load;
    state.counters["cpu_ms_per_frame"] = r.cpu;
    // The game's own thread (update, GL submission and the driver's vertex and set-up work it
    // does there): against median_ms it shows whether a frame waits for the rasterisers.
    state.counters["main_cpu_ms_per_frame"] = r.mainCpu;
    if (r.fragments >= 0) {
        state.counters["fragments_M"] = r.fragments / 1e6;
        state.counters["fragments_x_screen"] = r.fragments / pixels;
    }
    state.counters["peak_MiB"] = real.peakMiB;
    // Counts, not timings: the load of the host does not move them.
    state.counters["triangles"] = r.triangles;
    state.counters["tri_3d"] = r.skinnedTriangles + r.meshTriangles;
    state.counters["tri_budget"] = scene.budget;
    state.counters["tri_skinned"] = r.skinnedTriangles;
    state.counters["tri_rigid"] = r.meshTriangles;
    state.counters["vertices"] = r.vertices;
    state.counters["draw_calls"] = r.drawCalls;
    state.counters["searches"] = r.walks;
    state.counters["lookups"] = r.lookups;
    state.counters["frames"] = r.frames;
    if (scene.runner) state.counters["runner_frames"] = r.runnerFrames;  // should equal frames
    // The figures stay in the table; the label says so and the bench's exit status is 1.
    const double sent = r.skinnedTriangles + r.meshTriangles;
    if (sent > scene.budget) {
        char why[160];
        std::snprintf(why, sizeof why, "%s OVER ITS TRIANGLE BUDGET: %.0f of %d", scene.name, sent, scene.budget);
        state.SetLabel(why);
        std::fprintf(stderr, "bench_scene_frames: %s\n", why);
        ++gOverBudget;
    }
}
BENCHMARK(BM_SceneFrames)->DenseRange(0, int(std::size(kScenes)) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kemora

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kemora::bench::AddHostContext();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return kemora::gOverBudget > 0 ? 1 : 0;
}
