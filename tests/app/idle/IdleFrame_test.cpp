// An idle frame allocates nothing: the whole game (the app's loop, the world's frame, the platform
// polls, the scene renderer on a real window) runs frames of the menu and of a level waiting at
// its question, and a replaced operator new counts what the main thread allocates meanwhile.
// This executable alone replaces the allocator (ASan builds leave it out, as they own it).
#include <gtest/gtest.h>

#include <execinfo.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/StoryRunModes.h"
#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "game/story/GameManager.h"
#include "game/story/UImanager.h"
#include "scenes/Options.h"

namespace {

// ---- The counter: operator new on the main thread while `counting` is on. ----
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
pthread_t mainThread;
constexpr int kTraces = 4;
constexpr int kTraceDepth = 28;
void* traces[kTraces][kTraceDepth];
int traceDepths[kTraces];

void* Counted(std::size_t n) {
    if (counting.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), mainThread)) {
        const long i = allocations.fetch_add(1);
        if (i < kTraces) traceDepths[i] = backtrace(traces[i], kTraceDepth);
    }
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void* CountedAligned(std::size_t n, std::align_val_t a) {
    if (counting.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), mainThread)) allocations.fetch_add(1);
    const std::size_t align = static_cast<std::size_t>(a);
    void* p = std::aligned_alloc(align, (n + align - 1) / align * align);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t n) { return Counted(n); }
void* operator new[](std::size_t n) { return Counted(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Counted(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Counted(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a) { return CountedAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return CountedAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace kemora {
namespace {

struct Case {
    const char* name;
    bool windowed;
    bool level;  // start in the level scene and wait for its question; else the menu
    bool pause;  // then press Escape and count over the pause panel
};

constexpr int kWarmFrames = 240;     // after the scene is ready: caches filled, fades and the answers' entrance over
constexpr int kCountedFrames = 180;  // the idle frames counted
constexpr int kLevelFrameLimit = 200 * 60;  // level 0's question comes after about 45 s

// In a child process (a fresh App each time): runs the case and returns the allocations counted,
// or -1 when the scene never got ready.
long RunCase(const Case& c, const std::string& dir) {
    Log::SetConsole(false);
    std::ofstream(dir + "/prefs.json") << R"({"GIRL_TYPE": 1})";
    std::vector<std::string> args = {"--data-dir", dir, "--seed", "3", "--reading", "fast"};
    if (!c.windowed) args.push_back("--headless");
    ParseResult parsed = ParseOptions(args);
    if (!parsed.ok) return -2;
    App app(parsed.options);
    app.Boot();
    if (StartStoryRunModes(app) >= 0) return -3;
    if (c.level) StartSceneIndex() = 1;  // the level scene, as a story resumed from the menu
    // A window steps by whole tenths on the way to the question (drawing every frame is the slow
    // part), then by 1/60 s as a player's screen would.
    if (c.windowed) app.UseFixedStep(c.level ? 0.1 : 1.0 / 60.0);
    Application::vSyncCount = 0;
    int frame = 0, readyAt = -1, countFrom = -1;
    long counted = -1;
    // Idle means no input: a frame that handles a pointer (the window's first hover arrives
    // whenever the display server sends it) starts the count again after it.
    bool input = false;
    app.world().AddHook(FramePhase::Input, [&] {
        const InputState& in = app.world().input();
        if (!in.pointerEvents().empty() || !in.typedText().empty()) input = true;
    });
    app.AddFrameWatcher([&]() -> int {
        ++frame;
        if (readyAt < 0) {
            UImanager* ui = UImanager::instance.get();
            const bool asked = ui && ui->questionUp() && GameManager::instance && GameManager::instance->canClick();
            const bool paused = ui && ui->exitPanel && ui->exitPanel->activeSelf();
            if (c.pause && asked && !paused) {
                app.world().input().PressKey(Key::Escape);  // read by the next frame, as a player's key
            } else {
                app.world().input().ReleaseKey(Key::Escape);
            }
            const bool ready = !c.level || (c.pause ? paused : asked);
            if (ready) {
                readyAt = frame;
                if (c.windowed) app.UseFixedStep(1.0 / 60.0);
            }
            return !c.level || frame < kLevelFrameLimit ? -1 : 0;
        }
        if (frame == readyAt + kWarmFrames || (counting && input)) {
            allocations = 0;
            counting = true;
            countFrom = frame;
        } else if (counting && frame == countFrom + kCountedFrames) {
            counting = false;
            counted = allocations.load();
            return 0;
        }
        input = false;
        // A player never stops moving the pointer: no idle stretch at all is a failure too.
        return frame < readyAt + kWarmFrames + 20 * kCountedFrames ? -1 : 0;
    });
    app.Run();
    counting = false;
    return counted;
}

class IdleFrameTest : public ::testing::TestWithParam<Case> {};

TEST_P(IdleFrameTest, AllocatesNothing) {
    const Case& c = GetParam();
    if (c.windowed && !std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    char tmpl[] = "/tmp/kemora-idle-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        mainThread = pthread_self();
        void* warm[2];
        backtrace(warm, 2);  // loads the unwinder before anything is counted
        const long n = RunCase(c, dir);
        // What allocated, for the failure message: one symbolised stack per allocation, up to four.
        for (int i = 0; i < kTraces && i < n; ++i) {
            std::fprintf(stderr, "allocation %d of an idle frame:\n", i + 1);
            backtrace_symbols_fd(traces[i], traceDepths[i], 2);
        }
        [[maybe_unused]] ssize_t w = write(fds[1], &n, sizeof n);
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    long n = -100;
    const ssize_t got = read(fds[0], &n, sizeof n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof n)) << "the run ended without a result (status " << status << ")";
    ASSERT_GE(n, 0) << (n == -1 ? "the scene never reached its idle state" : "the run could not start");
    EXPECT_EQ(n, 0) << n << " allocations on the main thread over " << kCountedFrames
                    << " idle frames (their stacks are printed above)";
}

INSTANTIATE_TEST_SUITE_P(Scenes, IdleFrameTest,
                         ::testing::Values(Case{"MenuHeadless", false, false, false},
                                           Case{"LevelQuestionHeadless", false, true, false},
                                           Case{"LevelPausedHeadless", false, true, true},
                                           Case{"MenuWindowed", true, false, false},
                                           Case{"LevelQuestionWindowed", true, true, false},
                                           Case{"LevelPausedWindowed", true, true, true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kemora
