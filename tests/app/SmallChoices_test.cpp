// The smaller choices inside a level: the checker's rules for them and for lines naming the
// player, and through the real binary's automated player a pick that is stored with her
// choices, said to be remembered, recalled at a later level, and replaced when picked again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "game/progress/StoryChoices.h"
#include "tests/support/KemoraProcess.h"

namespace {

using kemora::ProcessResult;
using kemora::RunKemora;
using kemora::StoryChoices;

TEST(SmallChoiceCheck, NamesEveryChoiceAndNameFaultWithItsPlace) {
    ProcessResult r = RunKemora(std::string("--check-content --content-dir ") + KEMORA_TEST_DIR + "/fixtures/content/smallchoice");
    EXPECT_EQ(r.status, 1);
    for (const char* line : {
             "level_00.json: choice.options[1].id: \"x\" names two options",
             "level_00.json: choice.options[1]: sets no flag",
             "level_01.json: choice.at: must come before the question",
             "level_01.json: choice.options: must be a list of two to four options",
             // a line before the choice cannot know what will be picked
             "level_00.json: script[0]: reads flag \"took_x\" before anything sets it",
             "level_00.json: script[2]: term T_NAMED (en) names the player: give it a nameless form T_NAMED.noname",
             "level_00.json: script[3]: term T_NAMED2.noname (en) still names the player",
             // the choice's marker is the level's own, never a writer's call
             "level_00.json: script[4]: the smaller choice's marker is placed by the level's \"choice\" member"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // After the choice in its level, and at a later level, the flag reads fine.
    EXPECT_EQ(r.out.find("script[1]: reads"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("level_01.json: script[0]"), std::string::npos) << r.out;
}

void Store(const std::string& dir, const nlohmann::json& prefs) { std::ofstream(dir + "/prefs.json") << prefs.dump(); }

nlohmann::json Stored(const std::string& dir) {
    std::ifstream in(dir + "/prefs.json");
    std::stringstream s;
    s << in.rdbuf();
    return nlohmann::json::parse(s.str());
}

// The terms the last build of `level`'s stage plays.
std::string LastStageLines(const std::string& out, int level) {
    const std::string key = "STAGE: level " + std::to_string(level) + " for girl ";
    size_t at = out.rfind(key);
    if (at == std::string::npos) return "";
    return out.substr(at, out.find('\n', at) - at) + " ";
}

std::string Play(const std::string& dir, int girl, const std::string& args) {
    ProcessResult r = RunKemora("--headless --data-dir " + dir + " --girl " + std::to_string(girl) + " --seed 5 " + args);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
}

TEST(SmallChoicePlay, APickIsStoredSaidToBeRememberedAndRecalledLater) {
    struct Row {
        int girl, level, option, recallLevel;
        const char *flag, *otherFlag, *recalled, *other;
    } rows[] = {
        {1, 6, 1, 10, "shared_popcorn", "bought_her_own_popcorn", "L10_C1 ", "L10_C2 "},
        {2, 6, 2, 10, "bought_her_own_popcorn", "shared_popcorn", "L10_C2 ", "L10_C1 "},
        {3, 4, 1, 14, "told_aunt_not_yet", "told_aunt_just_friends", "L14_C1 ", "L14_C2 "},
        {1, 4, 2, 14, "told_aunt_just_friends", "told_aunt_not_yet", "L14_C2 ", "L14_C1 "},
        {2, 9, 2, 15, "brought_basil", "brought_mangoes", "L15_C1 ", "L15_C2 "},
        {3, 13, 1, 16, "gave_her_jacket", "shielded_her_from_wind", "L16_C3 ", "L16_C4 "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.level) + ":" + std::to_string(row.option) + " girl " + std::to_string(row.girl));
        std::string dir = kemora::TempDir("smallchoice");
        const std::string g = std::to_string(row.girl);
        Store(dir, {{"GIRL_TYPE", row.girl}, {"LEVEL_" + g, row.level}, {"HEAD_SUM_" + g, 300}});
        std::string out = Play(dir, row.girl, "--autoplay best --autoplay-choices " + std::to_string(row.level) + ":" +
                                                  std::to_string(row.option) + " --until-level " + std::to_string(row.recallLevel + 1));
        EXPECT_NE(out.find("small choice " + std::to_string(row.option) + " ("), std::string::npos) << out;
        EXPECT_NE(out.find("CHOICES: shown \""), std::string::npos) << out;
        auto c = StoryChoices::FromText(Stored(dir).value("CHOICES_" + g, std::string()));
        ASSERT_TRUE(c);
        EXPECT_TRUE(c->Has(row.flag));
        EXPECT_FALSE(c->Has(row.otherFlag));
        // The pick pays nothing: the question still pays as before, and the answer is recorded.
        EXPECT_TRUE(c->At(row.level));
        const std::string lines = LastStageLines(out, row.recallLevel);
        EXPECT_NE(lines.find(row.recalled), std::string::npos) << lines;
        EXPECT_EQ(lines.find(row.other), std::string::npos) << lines;
        std::filesystem::remove_all(dir);
    }
}

// The level played again and picked the other way: the first pick's flag goes, so the later
// level never recalls both.
TEST(SmallChoicePlay, PickedAgainTheOtherWayTheFirstPickIsForgotten) {
    std::string dir = kemora::TempDir("smallchoice_again");
    Store(dir, {{"GIRL_TYPE", 2}, {"LEVEL_2", 9}, {"HEAD_SUM_2", 300}});
    Play(dir, 2, "--autoplay best --autoplay-choices 9:1 --until-level 10");
    nlohmann::json prefs = Stored(dir);
    prefs["LEVEL_2"] = 9;
    Store(dir, prefs);
    std::string out = Play(dir, 2, "--autoplay best --autoplay-choices 9:2 --until-level 16");
    auto c = StoryChoices::FromText(Stored(dir).value("CHOICES_2", std::string()));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->Has("brought_basil"));
    EXPECT_FALSE(c->Has("brought_mangoes"));
    const std::string lines = LastStageLines(out, 15);
    EXPECT_NE(lines.find("L15_C1 "), std::string::npos) << lines;
    EXPECT_EQ(lines.find("L15_C2 "), std::string::npos) << lines;
    std::filesystem::remove_all(dir);
}

}  // namespace
