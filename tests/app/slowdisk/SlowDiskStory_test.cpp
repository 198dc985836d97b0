// A level played to its end in a real window on a slow disk — its lines, the answer with its
// hearts, the level's end and the next level stored: the saves a level makes — where every
// durable write takes 30 ms (the atomic writer's hook sleeps). None of them is made on the
// frame thread, so no frame spends that time, or any, in file writes; and every save still
// lands: once the game has quit, the store holds the next level and the side files are there.
// Counted, not timed: the hook notes which thread called it. (The whole story in a window is
// 27,000 frames or more, a quarter of an hour on a loaded machine; one level is the same kinds
// of saves in a minute or two.)
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "app/StoryRunModes.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/story/Memories.h"
#include "scenes/Options.h"

namespace kemora {
namespace {

struct Outcome {
    int status = -1;          // the app's exit status
    int writes = 0;           // durable writes made
    int onFrameThread = 0;    // of them, made on the frame (main) thread
    int frames = 0;
    int outsideLoop = 0;         // writes on the frame thread before or after the loop (start, quit)
    char firstOnFrame[160] = {};  // the first file written on the frame thread, for the message
};

Outcome PlayOnSlowDisk(const std::string& dir) {
    Log::SetConsole(false);
    const pthread_t frameThread = pthread_self();
    static std::atomic<int> writes{0}, onFrame{0}, outsideLoop{0};
    static std::atomic<bool> looping{false};
    static char first[160] = {};
    SetWriteHookForTests([frameThread](const std::string& path) {
        ++writes;
        if (pthread_equal(pthread_self(), frameThread)) {
            if (!looping) {
                ++outsideLoop;
            } else if (onFrame++ == 0) {
                std::snprintf(first, sizeof first, "%s", path.c_str());
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return 0;  // then the write goes ahead
    });
    std::ofstream(dir + "/prefs.json") << R"({"LEVEL_1": 32, "GIRL_TYPE": 1})";
    std::vector<std::string> args = {"--data-dir", dir, "--seed", "3", "--window", "320x180", "--girl", "1",
                                     "--autoplay", "best", "--autoplay-runner", "skip", "--until-level", "33"};
    Outcome out;
    ParseResult parsed = ParseOptions(args);
    if (!parsed.ok) return out;
    {
        App app(parsed.options);
        app.Boot();
        if (StartStoryRunModes(app) >= 0) return out;
        // Tenths a frame (the longest step the world takes): the story's game time in a sixth of
        // the frames a 60 Hz screen would draw; the saves come at the same moments of the story.
        // The runner's fall points are skipped: jumps timed in tenths miss them, and the run
        // would start again for ever.
        app.UseFixedStep(0.1);
        Application::vSyncCount = 0;
        app.AddFrameWatcher([&]() -> int {
            ++out.frames;
            return -1;
        });
        looping = true;
        out.status = app.Run();
        looping = false;
    }  // the app is gone: quitting waited for the writer
    SetWriteHookForTests(nullptr);
    out.writes = writes.load();
    out.onFrameThread = onFrame.load();
    out.outsideLoop = outsideLoop.load();
    std::snprintf(out.firstOnFrame, sizeof out.firstOnFrame, "%s", first);
    return out;
}

TEST(SlowDiskStory, ALevelInAWindowWritesNoFileOnAFrameAndEverySaveLands) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    char tmpl[] = "/tmp/kemora-slowdisk-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();  // a fresh App in a process of its own
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        const Outcome o = PlayOnSlowDisk(dir);
        [[maybe_unused]] ssize_t w = write(fds[1], &o, sizeof o);
        _exit(0);
    }
    close(fds[1]);
    Outcome o;
    const ssize_t got = read(fds[0], &o, sizeof o);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof o)) << "the story ended without a result (status " << status << ")";
    EXPECT_EQ(o.status, 0);
    EXPECT_GT(o.frames, 300) << "a level, frame by frame";
    EXPECT_GT(o.writes, 2) << "the story saves at the answer and the level's end";
    EXPECT_EQ(o.onFrameThread, 0) << o.onFrameThread << " of " << o.writes
                                  << " durable writes ran on the frame thread while the game ran, the first "
                                  << o.firstOnFrame;

    std::ifstream in(dir + "/prefs.json");
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json stored = nlohmann::json::parse(text.str(), nullptr, false);
    ASSERT_TRUE(stored.is_object()) << "the store is whole after the slow disk";
    EXPECT_EQ(stored.value("LEVEL_1", -1), 33) << "the level's last save landed";
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + Memories::kFileName));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kemora
