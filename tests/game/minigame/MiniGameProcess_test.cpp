// The kemora process playing fall points: the automated player jumps through level 5's runner,
// and a run interrupted by quitting is resumed on the next start and leads to the next level.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/KemoraProcess.h"

namespace {

using kemora::ProcessResult;
using kemora::RunKemora;

std::string TempDir() { return kemora::TempDir("runner"); }

nlohmann::json Prefs(const std::string& dir) {
    std::ifstream in(dir + "/prefs.json");
    return nlohmann::json::parse(in, nullptr, false);
}

TEST(MiniGameProcess, AutoplayJumpsThroughTheLevelFiveFallPoint) {
    std::string dir = TempDir();
    ProcessResult r = RunKemora("--headless --data-dir " + dir + " --girl 3 --autoplay best --until-level 8");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("MiniGame: won 20/20 at level 5"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(", skip"), std::string::npos);
    EXPECT_NE(r.out.find("AUTOPLAY runner: mini-game over;"), std::string::npos);
    auto prefs = Prefs(dir);
    EXPECT_EQ(prefs.value("GAME_PLAY_3", -1), 0);
    EXPECT_GE(prefs.value("LEVEL_3", 0), 8);
}

TEST(MiniGameProcess, AnInterruptedRunResumesOnLoadAndWinningMovesToTheNextLevel) {
    std::string dir = TempDir();
    {
        std::ofstream out(dir + "/prefs.json");
        out << nlohmann::json{{"GIRL_TYPE", 3}, {"LEVEL_3", 5}, {"HEAD_SUM_3", 100}, {"GAME_PLAY_3", 1}}.dump();
    }
    ProcessResult r = RunKemora("--headless --data-dir " + dir + " --girl 3 --autoplay best --until-level 6");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("MiniGame: won 20/20 at level 5"), std::string::npos) << r.out;
    // The resumed run ends the level: its question is never answered.
    EXPECT_EQ(r.out.find("AUTOPLAY level 5 "), std::string::npos) << r.out;
    auto prefs = Prefs(dir);
    EXPECT_EQ(prefs.value("GAME_PLAY_3", -1), 0);
    EXPECT_EQ(prefs.value("LEVEL_3", 0), 6);
}

}  // namespace
