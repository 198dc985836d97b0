// The kemora process in its story run modes: the content checker on the shipped content and
// on broken fixtures, and the automated player through levels 0 to 5.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/KemoraProcess.h"

namespace {

using kemora::ProcessResult;
using kemora::RunKemora;

std::string TempDir() { return kemora::TempDir("autoplay"); }

// The search resumes one character after the start of each match, so overlapping matches count
// too: "aa" is found twice in "aaa". No match gives 0.
int CountLines(const std::string& out, const std::string& part) {
    int n = 0;
    for (size_t pos = out.find(part); pos != std::string::npos; pos = out.find(part, pos + 1)) ++n;
    return n;
}

TEST(CheckContent, PassesOnTheShippedContentWithASummary) {
    ProcessResult r = RunKemora("--check-content");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("content ok: "), std::string::npos) << r.out;
}

TEST(CheckContent, NamesFileAndPlaceOfEveryBrokenReference) {
    ProcessResult r = RunKemora(std::string("--check-content --content-dir ") + KEMORA_TEST_DIR + "/fixtures/content/broken");
    // Faults found in the content give 1, distinct from the 2 that bad flags give. Each expected
    // line is searched for separately, so their order and any further messages do not matter.
    EXPECT_EQ(r.status, 1);
    for (const char* line : {
             "level_00.json: question.answers[1].humorous.ending: the answer names group \"ending_missing\"",
             "level_01.json: script[1]: a question marker, but the level has no question record",
             "level_02.json: question.answers[0]: has no Ending record for \"mature\"",
             "level_03.json: groups.wrong[0]: calls \"DanceNow\", which the director does not have",
             "level_04.json: question.girls.mature.falseStory: the record names group \"sad_missing\"",
             "level_04.json: term T_ONLY_VI: missing from the English table",
             "level_03.json: script[1]: line T_LONG needs"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// Reads the store through a second run of the program, so it has to be called before the folder is
// removed. The false turns off parse exceptions: output that is not JSON gives a discarded value,
// and the value() calls in the tests then throw, failing the test there.
nlohmann::json Prefs(const std::string& dir) {
    ProcessResult r = RunKemora("--data-dir " + dir + " --prefs");
    return nlohmann::json::parse(r.out, nullptr, false);
}

TEST(Autoplay, BestAnswersReachLevelSixWithHearts) {
    std::string dir = TempDir();
    ProcessResult r = RunKemora("--headless --data-dir " + dir + " --girl 2 --autoplay best --until-level 6 --seed 7");
    EXPECT_EQ(r.status, 0) << r.out;
    // Stopping at level 6 means levels 0 to 5 were played, hence six lines.
    EXPECT_EQ(CountLines(r.out, "AUTOPLAY level "), 6) << r.out;
    nlohmann::json p = Prefs(dir);
    // The fallback -1 can't equal 6, so a missing key fails instead of passing unnoticed.
    EXPECT_EQ(p.value("LEVEL_2", -1), 6);
    EXPECT_GT(p.value("HEAD_SUM_2", 0), 0);
    std::filesystem::remove_all(dir);
}

TEST(Autoplay, WrongAnswersEarnNothing) {
    std::string dir = TempDir();
    ProcessResult r = RunKemora("--headless --data-dir " + dir + " --girl 2 --autoplay wrong --until-level 6");
    EXPECT_EQ(r.status, 0) << r.out;
    nlohmann::json p = Prefs(dir);
    // Wrong answers still advance the story; they only leave the score at zero.
    EXPECT_EQ(p.value("LEVEL_2", -1), 6);
    // With -1 as the fallback, the run must have stored an explicit 0; a key that was never
    // written fails.
    EXPECT_EQ(p.value("HEAD_SUM_2", -1), 0);
    std::filesystem::remove_all(dir);
}

TEST(Autoplay, ReadsAsTheReadingFlagSays) {
    // A nullptr skips that half of the check, so "tap" is tested only for what it logs and "fast"
    // only for what it must not log.
    struct Case {
        const char* mode;
        const char* logged;  // a line the run logs, or nullptr
        const char* absent;  // a line it must not log
    } cases[] = {{"auto", "READING: hold at ", "AUTOPLAY: tap after reading"},
                 {"tap", "AUTOPLAY: tap after reading", nullptr},
                 {"fast", nullptr, "READING: hold at "}};
    for (const Case& c : cases) {
        std::string dir = TempDir();
        // Girl, strategy and seed are the same in each pass, so the reading mode is the only flag
        // value that differs, and each pass gets its own folder request.
        ProcessResult r = RunKemora("--headless --data-dir " + dir + " --girl 2 --autoplay best --until-level 1 --seed 3 --reading " + c.mode);
        EXPECT_EQ(r.status, 0) << c.mode << "\n" << r.out;
        if (c.logged) {
            EXPECT_NE(r.out.find(c.logged), std::string::npos) << c.mode;
        }
        if (c.absent) {
            EXPECT_EQ(r.out.find(c.absent), std::string::npos) << c.mode;
        }
        // Expected in all three modes, even "fast", and checked before the folder is deleted.
        EXPECT_TRUE(std::filesystem::exists(dir + "/seen_lines.txt")) << c.mode;
        std::filesystem::remove_all(dir);
    }
    EXPECT_EQ(RunKemora("--headless --autoplay best --reading slowly").status, 2);
}

TEST(Autoplay, RejectsAnUnknownStrategyOrGirl) {
    EXPECT_EQ(RunKemora("--headless --autoplay sometimes").status, 2);
    // Girls run from 1 to 3, so 4 is the first value past the range.
    EXPECT_EQ(RunKemora("--headless --autoplay best --girl 4").status, 2);
}

}  // namespace
