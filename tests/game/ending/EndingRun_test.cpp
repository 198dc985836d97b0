// The whole program at the story's end: started at the last level with a stored heart score,
// the automated player stops at the closing panel and prints the ending the score earned, for
// each girl; a resumed runner, a finished story and phone builds reach their ending too, and a
// goal that cannot be reached fails the run with one line of where it stood.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "game/personal/LanguageChoice.h"
#include "tests/support/KemoraProcess.h"

namespace {

using kemora::ProcessResult;

// Leaves stderr out of the result, so the comparison of plain lines sees standard output alone.
ProcessResult Kemora(const std::string& args) { return kemora::RunKemora(args, kemora::Stderr::Discard); }

// The lines of the output that are not log lines.
std::string PlainLines(const std::string& out) {
    // A line starting with '[' counts as log output and is dropped, as are blank lines. The text
    // "[x] a", a line break and "bad" gives "bad" with a line break, even if the last line had
    // none.
    std::string plain;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        if (!line.empty() && line[0] != '[') plain += line + "\n";
        start = end + 1;
    }
    return plain;
}

TEST(EndingRun, StoredHeartScorePicksTheEndingThePanelShows) {
    struct Case {
        int hearts;
        const char* ending;
    };
    for (int girl = 1; girl <= 3; ++girl) {
        for (Case c : {Case{400, "alone"}, Case{700, "bad"}, Case{1100, "good"}, Case{1300, "best"}}) {
            std::string dir = kemora::TempDir("ending");
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before the program starts and reads it.
            std::ofstream(dir + "/prefs.json") << "{\"GIRL_TYPE\":" << girl << ",\"LEVEL_" << girl
                                               << "\":33,\"HEAD_SUM_" << girl << "\":" << c.hearts << "}";
            ProcessResult r = Kemora("--headless --data-dir " + dir + " --girl " + std::to_string(girl) +
                           " --autoplay best --until-ending");
            EXPECT_EQ(r.status, 0) << "girl " << girl << " hearts " << c.hearts;
            // Compared as a whole, so any extra unlogged line fails the run as surely as a wrong
            // ending.
            EXPECT_EQ(PlainLines(r.out), std::string(c.ending) + "\n") << "girl " << girl << " hearts " << c.hearts;
            std::filesystem::remove_all(dir);
        }
    }
}

// Writes a store that stands at the given level and returns its directory, which the caller
// removes. miniGame fills GAME_PLAY, where 1 makes the program resume inside the runner.
std::string Store(int girl, int level, int hearts, int miniGame = 0) {
    std::string dir = kemora::TempDir("ending");
    std::ofstream(dir + "/prefs.json") << "{\"GIRL_TYPE\":" << girl << ",\"LEVEL_" << girl << "\":" << level
                                       << ",\"HEAD_SUM_" << girl << "\":" << hearts << ",\"GAME_PLAY_" << girl
                                       << "\":" << miniGame << "}";
    return dir;
}

// Asks the program for its prefs instead of reading the file, so the checks see what the game
// itself would load. Stderr is discarded to keep it out of the text being parsed.
nlohmann::json StoredPrefs(const std::string& dir) {
    return nlohmann::json::parse(kemora::RunKemora("--data-dir " + dir + " --prefs", kemora::Stderr::Discard).out,
                                 nullptr, false);
}

// The search moves on by one character after each hit, so overlapping matches count too. The
// messages looked for here cannot overlap themselves.
int Count(const std::string& out, const std::string& part) {
    int n = 0;
    for (size_t p = out.find(part); p != std::string::npos; p = out.find(part, p + 1)) ++n;
    return n;
}

TEST(EndingRun, TheEndingShownIsTheOneTheStoreKeeps) {
    // Bad at 982 hearts: the store ends finished, at the same score, and the run stopped at the
    // closing panel (a player quitting there) leaves the finished level behind.
    std::string dir = Store(2, 33, 982);
    ProcessResult r = kemora::RunKemora("--headless --data-dir " + dir + " --girl 2 --autoplay best --until-ending");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(PlainLines(r.out), "bad\n");
    nlohmann::json p = StoredPrefs(dir);
    // Level 33 is the last one and 34 marks a finished story. The finished level must already be
    // stored when the run stops at the panel.
    EXPECT_EQ(p.value("LEVEL_2", -1), 34);
    EXPECT_EQ(p.value("HEAD_SUM_2", -1), 982);
    std::filesystem::remove_all(dir);
}

TEST(EndingRun, HomeOnTheClosingPanelLeavesAFinishedStoryTheCardShows) {
    // A fresh store: the game speaks the system locale's language.
    const std::string table = kemora::LanguageForLocale(kemora::SystemLocale()) == "Vietnamese" ? "vi" : "en";
    nlohmann::json loc = nlohmann::json::parse(
        std::ifstream(std::string(KEMORA_TEST_DIR) + "/../content/loc/" + table + ".json"), nullptr, false);
    // The expected card text comes from the same table the game uses, so the test holds on a
    // machine with either language. A missing key gives "?", which fails the search below.
    const std::string finished = loc.value("MMN_Đã yêu", std::string("?"));
    std::string dir = Store(1, 33, 1100);
    ProcessResult r = kemora::RunKemora("--headless --data-dir " + dir +
                                        " --girl 1 --autoplay best --until-ending --autoplay-ending home");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(PlainLines(r.out), "good\n");
    // One log line ties the two facts together: what card 1 shows and the level that is stored at
    // that moment.
    EXPECT_NE(r.out.find("AUTOPLAY menu: card 1 reads \"" + finished + "\"; stored level 34"), std::string::npos)
        << r.out;
    EXPECT_EQ(StoredPrefs(dir).value("LEVEL_1", -1), 34);
    std::filesystem::remove_all(dir);
}

TEST(EndingRun, ARunnerResumedAtTheLastLevelGivesTheStoryBack) {
    // The last argument stores a runner in progress, so the program starts inside it and not in
    // the story.
    std::string dir = Store(3, 33, 1100, 1);
    ProcessResult r = kemora::RunKemora("--headless --data-dir " + dir + " --girl 3 --autoplay best --until-ending");
    EXPECT_EQ(r.status, 0) << r.out;
    // The win has to be logged at level 33: the runner hands back the level it interrupted, and
    // the reveal then counts to the stored 1100 hearts.
    EXPECT_NE(r.out.find("MiniGame: won 250/250 at level 33"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ShowEnding: the reveal counts to 1100"), std::string::npos) << r.out;
    EXPECT_EQ(PlainLines(r.out), "good\n");
    std::filesystem::remove_all(dir);
}

TEST(EndingRun, SeeTheEndingReplaysTheRevealOfAFinishedStory) {
    std::string dir = Store(1, 34, 1300);
    ProcessResult r = kemora::RunKemora("--headless --data-dir " + dir + " --girl 1 --autoplay best --until-ending");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ShowEnding: the reveal counts to 1300"), std::string::npos) << r.out;
    EXPECT_EQ(PlainLines(r.out), "best\n");
    // Replaying the ending leaves the level at 34 instead of counting it up again.
    EXPECT_EQ(StoredPrefs(dir).value("LEVEL_1", -1), 34);
    std::filesystem::remove_all(dir);
}

// A phone build played whole by the automated player, with the ad network's default fill.
class PhoneStory : public ::testing::TestWithParam<int> {};

// Unlike the tests above, this starts from an empty directory, so the whole story is played and
// the score is earned on the way. The parameter is the girl's number.
TEST_P(PhoneStory, BestAnswersReachTheEndingAndExitZero) {
    const int girl = GetParam();
    std::string dir = kemora::TempDir("phone");
    ProcessResult r = kemora::RunKemora("--headless --platform android --seed 3 --data-dir " + dir + " --girl " +
                                        std::to_string(girl) + " --autoplay best --until-ending");
    // A full run logs a lot, so a failure prints the last 4000 characters at most; a shorter log
    // is printed whole.
    EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
    std::string plain = PlainLines(r.out);
    // The hearts come from play instead of a prepared store, so either of the two upper endings is
    // accepted.
    EXPECT_TRUE(plain == "good\n" || plain == "best\n") << plain;
    EXPECT_GE(Count(r.out, "AUTOPLAY: interstitial closed"), 1);
    // 2u << 20 is 2,097,152 bytes, or 2 MiB.
    EXPECT_LT(r.out.size(), 2u << 20) << "the log stays small: no click is logged frame after frame";
    EXPECT_EQ(StoredPrefs(dir).value("LEVEL_" + std::to_string(girl), -1), 34);
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(EachGirl, PhoneStory, ::testing::Values(1, 2, 3));

TEST(EndingRun, ThePhoneSkipPathLetsTheRunnerDieAndSkips) {
    std::string dir = Store(2, 20, 600);
    ProcessResult r = kemora::RunKemora("--headless --platform android --seed 5 --data-dir " + dir +
                                        " --girl 2 --autoplay best --autoplay-runner skip --until-level 22");
    EXPECT_EQ(r.status, 0) << r.out;
    // The three checks follow the path in order: the runner ends with nothing collected, the skip
    // is taken, and a rewarded advert is watched to its close. The text stops after the slash so
    // that it matches whatever the target is.
    EXPECT_GE(Count(r.out, "AUTOPLAY runner: game over at 0/"), 1) << r.out;
    EXPECT_GE(Count(r.out, "AUTOPLAY runner: skip taken"), 1) << r.out;
    EXPECT_GE(Count(r.out, "AUTOPLAY: rewarded advert watched, closed"), 1) << r.out;
    std::filesystem::remove_all(dir);
}

TEST(EndingRun, OnPhonesRewardedOffersAreWatchedOnlyWhenAsked) {
    for (bool watch : {false, true}) {
        std::string dir = Store(1, 5, 100);
        ProcessResult r = kemora::RunKemora("--headless --platform android --seed 2 --data-dir " + dir +
                                            " --girl 1 --autoplay best --until-level 8" +
                                            (watch ? " --autoplay-ads watch" : ""));
        EXPECT_EQ(r.status, 0) << r.out;
        int taken = Count(r.out, "AUTOPLAY: rewarded offer taken");
        int watched = Count(r.out, "AUTOPLAY: rewarded advert watched, closed");
        if (watch) {
            EXPECT_GE(taken, 1) << r.out;
            // Equal counts mean that each offer taken led to an advert that was watched and
            // closed, with no advert watched without an offer.
            EXPECT_EQ(watched, taken) << r.out;
        } else {
            EXPECT_EQ(taken, 0) << r.out;
            EXPECT_EQ(watched, 0) << r.out;
        }
        std::filesystem::remove_all(dir);
    }
}

TEST(EndingRun, AGoalThatCannotBeReachedFailsWithOneLine) {
    // The story ends short of the goal; --seconds runs out first; a level that can never end
    // (a question point without its question) stalls the run within the stall limit.
    const std::string broken = std::string(" --content-dir ") + KEMORA_TEST_DIR + "/fixtures/content/broken";
    // This content is used by the third case alone, which has no --seconds limit, so the stall
    // limit is what ends it.
    struct Case {
        std::string args;
        const char* why;
        bool fresh;  // start from an empty store instead of the last level
    };
    for (const Case& c : {Case{"--until-level 40", "the story ended before level 40", false},
                          Case{"--until-level 30 --seconds 20", "--seconds ran out", true},
                          Case{"--until-level 5" + broken, "no progress for 900 s", true}}) {
        std::string dir = Store(1, 33, 1100);
        // Store() has already written the last level; removing the file leaves an empty directory,
        // so the story starts from the beginning.
        if (c.fresh) std::filesystem::remove(dir + "/prefs.json");
        ProcessResult r = kemora::RunKemora("--headless --platform android --data-dir " + dir +
                                            " --girl 1 --autoplay best " + c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        // Exactly one line: a goal that fails must not be reported again by another check on the
        // way out.
        EXPECT_EQ(Count(r.out, "AUTOPLAY: goal not reached"), 1) << r.out;
        // The reason must be the expected one, so a case that fails for some other cause does not
        // pass on its exit status alone.
        EXPECT_NE(r.out.find(std::string("AUTOPLAY: goal not reached (") + c.why + "): stored level "),
                  std::string::npos)
            << r.out;
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
