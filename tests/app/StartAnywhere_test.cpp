// Start anywhere through the real program: --level N --at T --girl G --hearts H plays level N
// from T seconds for that girl and score with no hand-written store, the lines gated by the
// score follow --hearts, and the real store and memories are never written (the run works on
// scratch copies); a bad value is a usage error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/KemoraProcess.h"

namespace kemora {
namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(StartAnywhereTest, PlaysTheLevelFromTheTimeForTheGirlAndScoreAndNeverWritesTheRealStore) {
    struct Case {
        const char* args;
        const char* stage;  // the stage line the level must log
        const char* line;   // a line of the level that must be in it, or not
        bool hasLine;
    };
    // Level 14 gates lines on 150 hearts: L14_S01 plays from 150 on, L14_H01 below.
    const Case cases[] = {
        {"--level 14 --at 25.5 --girl 3 --hearts 200", "STAGE: level 14 for girl 3 at 200 hearts plays", " L14_S01", true},
        {"--level 14 --at 25.5 --girl 3 --hearts 100", "STAGE: level 14 for girl 3 at 100 hearts plays", " L14_S01", false},
        {"--level 14 --at 25.5 --girl 1 --hearts 100", "STAGE: level 14 for girl 1 at 100 hearts plays", " L14_H01", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string data = TempDir("start-anywhere");
        const std::string store = R"({"LEVEL_1": 2, "HEAD_SUM_1": 40, "GIRL_TYPE": 1, "PLAYER_NAME": "Minh"})";
        const std::string memories = R"({"girls":[{"endings":["bad"],"best":[0]},{"endings":[],"best":[]},{"endings":[],"best":[]}]})";
        std::ofstream(data + "/prefs.json") << store;
        std::ofstream(data + "/memories.json") << memories;
        ProcessResult r = RunKemora("--headless --data-dir " + data + " " + c.args + " --seconds 4");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("START: level 14 plays from 25.500000 s"), std::string::npos) << r.out;
        size_t stage = r.out.find(c.stage);
        ASSERT_NE(stage, std::string::npos) << r.out;
        const std::string stageLine = r.out.substr(stage, r.out.find('\n', stage) - stage);
        EXPECT_EQ(stageLine.find(c.line) != std::string::npos, c.hasLine) << stageLine;
        // The level plays on from there (no start card holds it): its question comes at 27 s.
        EXPECT_NE(r.out.find("StopAndShowMenu"), std::string::npos) << "the level did not play on to its question";
        EXPECT_EQ(Read(data + "/prefs.json"), store) << "the real store is never written";
        EXPECT_EQ(Read(data + "/memories.json"), memories);
        const std::string scratch = Read(data + "/start_anywhere_prefs.json");
        EXPECT_NE(scratch.find("\"PLAYER_NAME\":\"Minh\""), std::string::npos) << "the copy keeps the player's settings: " << scratch;
        fs::remove_all(data);
    }
}

TEST(StartAnywhereTest, PastTheLastQuestionEachScorePlaysItsOwnEndingInItsOwnPlace) {
    struct Case {
        const char* args;
        const char* group;  // the ending group the score and girl earn
        const char* place;  // the place the ending closes in
    };
    // Below 500 the man is left alone, below 1000 they part, below 1250 the good ending (the
    // yes-ending switched to "ending2" at 127.5 s), from 1250 the wedding (from 175.2 s).
    const Case cases[] = {
        {"--level 33 --at 143.5 --girl 1 --hearts 300", "false1.1", "rain_street"},
        {"--level 33 --at 144 --girl 2 --hearts 700", "false2.2", "grey_street"},
        {"--level 33 --at 142 --girl 3 --hearts 1100", "ending2", "riverside_evening"},
        {"--level 33 --at 174.8 --girl 1 --hearts 1400", "ending1", "wedding_garden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string data = TempDir("start-ending");
        ProcessResult r = RunKemora("--headless --data-dir " + data + " " + c.args + " --seconds 3");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(std::string("START: level 33 plays its ending group ") + c.group + "\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find(std::string("STAGE: ") + c.place + " stands in for the level's set"), std::string::npos)
            << r.out;
        fs::remove_all(data);
    }
}

TEST(StartAnywhereTest, BadValuesAreUsageErrors) {
    struct Case {
        const char* args;
        const char* error;
    };
    const Case cases[] = {
        {"--level -1", "--level takes a level number 0 to 999"},
        {"--level 1000", "--level takes a level number 0 to 999"},
        {"--level x", "--level takes a level number"},
        {"--level 3 --at soon", "--at takes seconds into the level, 0 to 3600"},
        {"--level 3 --at -2", "--at takes seconds into the level, 0 to 3600"},
        {"--level 3 --at nan", "--at takes seconds into the level, 0 to 3600"},
        {"--at 5", "--at needs --level"},
        {"--hearts 10", "--hearts needs --level"},
        {"--level 3 --hearts -5", "--hearts takes a heart score 0 to 99999"},
        {"--level 3 --girl 4", "--girl takes 1, 2 or 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string data = TempDir("start-anywhere-bad");
        ProcessResult r = RunKemora("--headless --data-dir " + data + " " + c.args + " --seconds 1");
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find(c.error), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(data + "/start_anywhere_prefs.json"));
        fs::remove_all(data);
    }
}

}  // namespace
}  // namespace kemora
