// The level format's conditional beats, name placeholders, chapter cards and resume recaps, as
// a writer meets them: the content checker names each misuse, and the game shows the cards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/KemoraProcess.h"

namespace {

using kemora::ProcessResult;
using kemora::RunKemora;

TEST(StoryFormatCheck, NamesEveryMisuseOfTheStoryMembers) {
    ProcessResult r = RunKemora(std::string("--check-content --content-dir ") + KEMORA_TEST_DIR + "/fixtures/content/story");
    EXPECT_EQ(r.status, 1);
    for (const char* line : {
             "level_00.json: script[2]: \"for\" must name dreamy, humorous or mature",
             "level_00.json: script[3]: \"heartsAtLeast\" must be below \"heartsBelow\"",
             "level_00.json: question.answers[0].tone: must be dreamy, humorous or mature",
             "level_00.json: groups.ending1[1]: the level end plays for every girl and score",
             "level_00.json: groups.silent: never ends the level",
             "level_00.json: groups.quiet: for humorous, 5.5 s of silence from 10.5 s",
             "level_00.json: script[1]: term T_ODD_TOKEN (vi) has a placeholder other than {her} and {me}",
             "level_00.json: question.answers[0]: term T_A_NAMED (en) names someone",
             "level_01.json: script[0]: a line under the chapter card",
             "level_01.json: previously: a level a player can resume at needs its one-line recap",
             "level_01.json: groups.ending1: the part before the jump time never shows EndPanel",
             "level_01.json: groups.ending1: the part before the jump time must call Stop"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // Lines that use the placeholders right, and the level whose cards are in order, pass.
    EXPECT_EQ(r.out.find("T_NAMED"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("level_00.json: previously"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("script[1]: a line under the chapter card"), std::string::npos) << r.out;
}

// The log lines the level start writes: the stage's lines, and the cards it shows.
std::string Play(int girl, int storedLevel, int hearts, int untilLevel) {
    std::string dir = kemora::TempDir("cards");
    std::ofstream(dir + "/prefs.json") << "{\"GIRL_TYPE\":" << girl << ",\"LEVEL_" << girl << "\":" << storedLevel
                                       << ",\"HEAD_SUM_" << girl << "\":" << hearts << "}";
    ProcessResult r = RunKemora("--headless --data-dir " + dir + " --girl " + std::to_string(girl) +
                                " --autoplay best --seed 5 --until-level " + std::to_string(untilLevel));
    std::filesystem::remove_all(dir);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
}

TEST(StoryCards, ChapterCardsShowOnTheAdvanceAndARecapWhenResuming) {
    for (int chapter : {7, 14, 21, 28}) {
        SCOPED_TRACE(chapter);
        const int girl = 1 + chapter % 3;
        std::string out = Play(girl, chapter - 1, 800, chapter + 1);
        // Resumed one level before: the one-line recap of that level, then the chapter card
        // when the story advances into the chapter.
        EXPECT_NE(out.find("PREVIOUSLY CARD: level " + std::to_string(chapter - 1) + ","), std::string::npos) << out;
        EXPECT_NE(out.find("CHAPTER CARD: level " + std::to_string(chapter) + " (advanced)"), std::string::npos) << out;
        EXPECT_EQ(out.find("PREVIOUSLY CARD: level " + std::to_string(chapter) + ","), std::string::npos) << out;
    }
    // Resumed at a chapter's first level: its card, no second recap; at the story's start: nothing.
    std::string atChapter = Play(2, 14, 800, 15);
    EXPECT_NE(atChapter.find("CHAPTER CARD: level 14 (resumed)"), std::string::npos) << atChapter;
    EXPECT_EQ(atChapter.find("PREVIOUSLY CARD"), std::string::npos) << atChapter;
    std::string fresh = Play(3, 0, 0, 1);
    EXPECT_EQ(fresh.find("PREVIOUSLY CARD"), std::string::npos) << fresh;
    EXPECT_EQ(fresh.find("CHAPTER CARD"), std::string::npos) << fresh;
}

// The terms of the lines the stage of `level` plays, from its log line.
std::string StageLines(const std::string& out, int level) {
    std::string key = "STAGE: level " + std::to_string(level) + " for girl ";
    size_t at = out.find(key);
    if (at == std::string::npos) return "";
    size_t plays = out.find(" plays", at);
    size_t end = out.find('\n', at);
    return plays == std::string::npos || plays > end ? "" : out.substr(plays, end - plays);
}

// The log counts girls as the command line does (1 to 3), at every stage it names.
TEST(StoryLog, StageLinesNameTheGirlAsTheCommandLineCountsHer) {
    for (int girl = 1; girl <= 3; ++girl) {
        SCOPED_TRACE(girl);
        std::string out = Play(girl, 11, 300, 13);
        for (int level : {11, 12})
            EXPECT_NE(out.find("STAGE: level " + std::to_string(level) + " for girl " + std::to_string(girl) + " at "),
                      std::string::npos)
                << out;
    }
}

TEST(StoryConsequences, TheStoredHeartScoreChangesWhatIsSaidAt27_30_32) {
    for (int level : {27, 30, 32}) {
        for (int girl = 1; girl <= 3; ++girl) {
            SCOPED_TRACE("level " + std::to_string(level) + " girl " + std::to_string(girl));
            std::string low = StageLines(Play(girl, level, 150, level + 1), level);
            std::string high = StageLines(Play(girl, level, 1500, level + 1), level);
            ASSERT_FALSE(low.empty());
            ASSERT_FALSE(high.empty());
            EXPECT_NE(low, high);
        }
    }
}

}  // namespace
