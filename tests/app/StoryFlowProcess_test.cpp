// The whole program through the story's hand-offs, as a player meets them: the hearts of a best
// answer on a slow machine, the closing panel left alone long past the level's end, and the
// connection dropping in the middle of a story scene (a real network interface taken down).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/support/KemoraProcess.h"
#include "tests/support/Screenshot.h"

namespace {

using kemora::ProcessResult;
using kemora::RunKemora;

void WritePrefs(const std::string& dir, const std::string& json) { std::ofstream(dir + "/prefs.json") << json; }

nlohmann::json StoredPrefs(const std::string& dir) {
    return nlohmann::json::parse(RunKemora("--data-dir " + dir + " --prefs", kemora::Stderr::Discard).out, nullptr, false);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(StoryFlowProcess, ABestAnswersHeartsAreStoredBeforeTheLevelAdvancesAtAnyFrameRate) {
    // The run stops the moment level 2 is stored: level 1's best answer must already be in the
    // store then, however long each frame took (a frame of 0.1 s is a machine drawing 10 a second).
    struct Case {
        const char* frameStep;
        const char* platform;
        int least, most;  // the best answer's pay-out
    };
    for (Case c : {Case{"0.0166667", "pc", 50, 70}, Case{"0.05", "pc", 50, 70}, Case{"0.1", "pc", 50, 70},
                   Case{"0.1", "android", 30, 60}}) {
        std::string dir = kemora::TempDir("hearts");
        ProcessResult r = RunKemora("--headless --frame-step " + std::string(c.frameStep) + " --platform " + c.platform +
                                        " --data-dir " + dir + " --girl 1 --autoplay best --until-level 2 --seed 3",
                                    kemora::Stderr::Discard);
        const std::string what = std::string("frame step ") + c.frameStep + " on " + c.platform;
        EXPECT_EQ(r.status, 0) << what << "\n" << r.out;
        nlohmann::json p = StoredPrefs(dir);
        ASSERT_TRUE(p.is_object()) << what;
        EXPECT_EQ(p.value("LEVEL_1", -1), 2) << what;
        const int hearts = p.value("HEAD_SUM_1", -1);
        EXPECT_GE(hearts, c.least) << what;
        EXPECT_LE(hearts, c.most) << what;
        std::filesystem::remove_all(dir);
    }
}

TEST(StoryFlowProcess, TheClosingPanelLeftAloneForMinutesStaysOnScreen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    // A finished story replays its ending; the panel shows about 87 s in and the level's own
    // end comes about 30 s later. The shot is taken at 180 s: over 90 s alone, 60 after that end.
    std::string dir = kemora::TempDir("closing");
    WritePrefs(dir, "{\"GIRL_TYPE\":1,\"LEVEL_1\":34,\"HEAD_SUM_1\":1300}");
    const std::string shot = dir + "/closing.png";
    ProcessResult r = RunKemora("--data-dir " + dir + " --girl 1 --autoplay best --reading fast --until-ending"
                                " --autoplay-ending wait --frame-step 0.1 --seconds 182 --screenshot-after 180 " + shot);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("the closing panel stays until the player leaves it"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("no timeline for level 34"), std::string::npos) << r.out;
    const std::string still = "AUTOPLAY: the closing panel still shows the best ending after ";
    size_t at = r.out.find(still);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_GE(std::atof(r.out.c_str() + at + still.size()), 90.0);
    // The picture: the panel's cream card, lit, where its blank parts are.
    kemora::Shot s;
    ASSERT_TRUE(s.Load(shot)) << shot;
    for (glm::ivec2 p : {glm::ivec2(400, 450), glm::ivec2(880, 440), glm::ivec2(640, 250)}) {
        glm::ivec3 c = s.At(p.x * s.w / 1280, p.y * s.h / 720);
        EXPECT_GT(c.r + c.g + c.b, 600) << "at " << p.x << "," << p.y << ": " << c.r << " " << c.g << " " << c.b;
    }
    EXPECT_EQ(StoredPrefs(dir).value("LEVEL_1", -1), 34);
    std::filesystem::remove_all(dir);
}

TEST(StoryFlowProcess, TheConnectionDroppingInAStorySceneLeavesTheSceneAlone) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    if (std::system("unshare -rn true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no user network namespaces here";
    // The game runs in a network namespace of its own with one interface, which the script takes
    // down once level 0's stage is up and brings back after the screenshot (taken 40 s in, well
    // after the drop is seen even on a loaded machine), then ends the game. Each step waits for
    // the log line of the one before it (up to a minute, as a guard; nothing is timed).
    std::string dir = kemora::TempDir("flap");
    const std::string script = dir + "/flap.sh";
    std::ofstream(script) << R"(#!/bin/sh
BIN=$1; D=$2
ip link add v0 type veth peer name v1 && ip addr add 10.9.9.9/24 dev v0 && ip link set v0 up && ip link set v1 up || exit 10
# The game must start online: wait for the pair's carrier (it comes up a moment after "up").
n=0
until ip link show v0 | grep -q LOWER_UP; do n=$((n+1)); [ $n -gt 200 ] && exit 15; sleep 0.05; done
"$BIN" --data-dir "$D" --girl 1 --autoplay best --reading fast --log "$D/log.txt" --seconds 150 --screenshot-after 40 "$D/offline.png" >/dev/null 2>&1 &
pid=$!
wait_for() {
  n=0
  until grep -q "$1" "$D/log.txt" 2>/dev/null; do
    n=$((n+1)); [ $n -gt 1200 ] && return 1
    kill -0 $pid 2>/dev/null || { grep -q "$1" "$D/log.txt" 2>/dev/null; return $?; }
    sleep 0.05
  done
}
wait_for "STAGE: level 0" || exit 11
wait_for "NetworkWatcher: watching the connection (online" || exit 16
ip link set v0 down
wait_for "NetworkWatcher: offline" || exit 12
wait_for "APP: screenshot saved" || exit 13
ip link set v0 up
wait_for "NetworkWatcher: back online" || exit 14
kill $pid; wait $pid
exit 0
)";
    const std::string cmd = "unshare -rn sh " + script + " " + KEMORA_BIN + " " + dir;
    const int status = std::system(cmd.c_str());
    const std::string log = ReadFile(dir + "/log.txt");
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    const size_t offline = log.find("NetworkWatcher: offline during a story scene; the story plays on without the offline runner");
    const size_t shot = log.find("APP: screenshot saved");
    const size_t online = log.find("NetworkWatcher: back online during a story scene");
    ASSERT_NE(offline, std::string::npos) << log;
    ASSERT_NE(shot, std::string::npos) << log;
    ASSERT_NE(online, std::string::npos) << log;
    EXPECT_LT(offline, shot) << "the screenshot is of the scene while offline";
    EXPECT_LT(shot, online);
    kemora::Shot s;
    EXPECT_TRUE(s.Load(dir + "/offline.png")) << "the scene as it was while offline";
    std::filesystem::remove_all(dir);
}

}  // namespace
