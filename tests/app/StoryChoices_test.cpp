// The story's memory of what the player chose: the checker's rules for conditions and flags,
// the stored record (its text, damaged values, kills), and the game remembering a choice
// through the real binary's automated player.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/core/DataDir.h"
#include "engine/core/Prefs.h"
#include "game/progress/StoryChoices.h"
#include "scenes/level/LevelContent.h"
#include "tests/support/KemoraProcess.h"
#include "tests/support/KillTest.h"
#include "tests/support/TestWorld.h"

namespace {

using kemora::ProcessResult;
using kemora::RunKemora;
using kemora::StoryChoices;
using kemora::Verdict;

TEST(ChoiceCheck, NamesEveryConditionThatCannotBeReadOrNeverHolds) {
    ProcessResult r = RunKemora(std::string("--check-content --content-dir ") + KEMORA_TEST_DIR + "/fixtures/content/choices");
    EXPECT_EQ(r.status, 1);
    for (const char* line : {
             "level_01.json: question.answers[1].id: \"same\" names two answers of the question",
             "level_01.json: script[0]: reads L5, a level without a question",
             "level_01.json: script[1]: reads L2's answer, which is not given yet here",
             "level_01.json: script[2]: reads L0 as \"maybe\", which is neither best, right, wrong nor one of its answer ids",
             "level_01.json: script[3]: reads flag \"never_set\", which nothing sets",
             "level_01.json: script[4]: reads flag \"late_flag\" before anything sets it (first set at level 2)",
             // set only in a group no answer leads to
             "level_01.json: script[5]: reads flag \"dead_flag\", which is set only on paths that never play",
             // no answer of level 0 is her best one
             "level_01.json: script[6]: its conditions can never all hold",
             // the flag is set only by the other answer of level 0
             "level_01.json: script[7]: its conditions can never all hold",
             // the resume recap's conditions are read like a beat's
             "level_01.json: previouslyRecaps[0]: reads L2's answer, which is not given yet here",
             "level_01.json: previouslyRecaps[1]: reads flag \"never_set_either\", which nothing sets"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // The flag with the answer that sets it, and a branch reading its own level's answer, pass.
    EXPECT_EQ(r.out.find("script[8]"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("groups.ending1[0]"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("previouslyRecaps[2]"), std::string::npos) << r.out;
}

TEST(ChoiceCheck, TheShippedStoryIsClean) {
    ProcessResult r = RunKemora("--check-content");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("content ok"), std::string::npos) << r.out;
}

TEST(StoryChoicesRecord, ReadsBackWhatItWroteAndRefusesDamagedText) {
    StoryChoices c;
    c.answers[1] = {2, "milk_tea", Verdict::best, "L01_A3", true};
    c.answers[13] = {0, "L13_A1", Verdict::wrong, "L13_A1", false};
    c.flags = {"ordered_milk_tea"};
    auto back = StoryChoices::FromText(c.ToText());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c);
    for (const char* bad : {
             "", "[]", "{\"answers\":{}}",                                               // not a record
             "{\"answers\":{\"x\":{\"answer\":0,\"id\":\"a\",\"verdict\":\"best\"}},\"flags\":[]}",     // level not a number
             "{\"answers\":{\"1000\":{\"answer\":0,\"id\":\"a\",\"verdict\":\"best\"}},\"flags\":[]}",  // level out of range
             "{\"answers\":{\"1\":{\"answer\":-1,\"id\":\"a\",\"verdict\":\"best\"}},\"flags\":[]}",    // no such answer
             "{\"answers\":{\"1\":{\"answer\":0,\"id\":\"a\",\"verdict\":\"maybe\"}},\"flags\":[]}",    // unknown verdict
             "{\"answers\":{\"1\":{\"answer\":0,\"id\":\"a\"}},\"flags\":[]}",                          // verdict missing
             "{\"answers\":{},\"flags\":[3]}", "{\"answers\":{},\"flags\":[\"a\\nb\"]}", "{\"answers\":{},\"flags\":[\"\"]}"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(StoryChoices::FromText(bad));
    }
}

// The conditions as a writer writes them, against one record: the drink ordered at level 1,
// a failed confession at 13, and no answer recorded at 14.
TEST(StoryChoicesRecord, ConditionsHoldExactlyForTheChoicesMade) {
    StoryChoices c;
    c.answers[1] = {1, "peach_tea", Verdict::best, "L01_A2", true};
    c.answers[13] = {0, "L13_A1", Verdict::wrong, "L13_A1", true};
    c.flags = {"ordered_peach_tea"};
    struct Row {
        const char* condition;
        bool holds;
    } rows[] = {
        {"\"ordered_peach_tea\"", true},
        {"\"ordered_milk_tea\"", false},
        {"\"!ordered_milk_tea\"", true},
        {"{\"ordered_peach_tea\": false}", false},
        {"{\"L1\": \"best\"}", true},
        {"{\"L1\": \"right\"}", false},  // "right" is a right answer that is not her best
        {"{\"L1\": \"peach_tea\"}", true},
        {"{\"L1\": [\"milk_tea\", \"black_coffee\"]}", false},
        {"{\"L13\": \"wrong\"}", true},
        {"{\"L13\": \"!wrong\"}", false},
        {"{\"L13\": [\"!best\", \"!right\"]}", true},
        {"{\"L14\": \"wrong\"}", false},  // nothing recorded there
        {"{\"L14\": \"!wrong\"}", true},  // a story begun before the record plays as it did
        {"{\"L13\": \"wrong\", \"ordered_peach_tea\": true}", true},
        {"{\"L13\": \"wrong\", \"ordered_peach_tea\": false}", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.condition);
        std::vector<kemora::ContentIssue> issues;
        kemora::Beat beat;
        beat.place = "script[0]";
        kemora::ReadBeatConditions(nlohmann::json::parse(std::string("{\"at\": 1, \"if\": ") + row.condition + "}"), beat,
                                   "level_14.json", issues);
        ASSERT_TRUE(issues.empty()) << issues.front().Line();
        EXPECT_EQ(kemora::ConditionsHold(beat.when, c), row.holds);
        kemora::PlayFor who{0, 500, &c};
        EXPECT_EQ(kemora::BeatPlays(beat, who), row.holds);
    }
    // Mixing "!" and plain values, or a value that is no word, is refused.
    for (const char* bad : {"{\"L13\": [\"!best\", \"right\"]}", "{\"L13\": 3}", "{\"L13\": \"a b\"}", "7", "{}"}) {
        SCOPED_TRACE(bad);
        std::vector<kemora::ContentIssue> issues;
        kemora::Beat beat;
        kemora::ReadBeatConditions(nlohmann::json::parse(std::string("{\"at\": 1, \"if\": ") + bad + "}"), beat, "level_14.json",
                                   issues);
        EXPECT_FALSE(issues.empty());
    }
}

// A damaged record reads as no choices (one warning) and the next choice replaces it; the
// record is her own, beside the other girls', and goes when her story starts over.
TEST(StoryChoicesRecord, IsKeptPerGirlAndResetWithHerStory) {
    kemora::TestWorld tw;
    kemora::Prefs::Open(kemora::DataDir::File("prefs.json"));
    kemora::Prefs::SetString("CHOICES_2", "{not json");
    EXPECT_TRUE(StoryChoices::Load(1).answers.empty());
    EXPECT_TRUE(tw.LoggedContaining("CHOICES_2 is damaged"));
    StoryChoices::Chosen(1, 13, 1, Verdict::wrong);
    StoryChoices::Chosen(0, 1, 2, Verdict::best);
    ASSERT_TRUE(StoryChoices::Load(1).At(13));
    EXPECT_EQ(StoryChoices::Load(1).At(13)->verdict, Verdict::wrong);
    EXPECT_FALSE(StoryChoices::Load(1).At(1));
    kemora::Prefs::Open(kemora::DataDir::File("prefs.json"));  // as saved on disk
    ASSERT_TRUE(StoryChoices::Load(0).At(1));
    EXPECT_EQ(StoryChoices::Load(0).At(1)->answer, 2);
    StoryChoices::Reset(0);
    kemora::Prefs::Open(kemora::DataDir::File("prefs.json"));
    EXPECT_FALSE(StoryChoices::Load(0).At(1));
    EXPECT_TRUE(StoryChoices::Load(1).At(13));
}

// The record is saved with the store: a saver killed at any moment leaves a whole record.
TEST(StoryChoicesRecord, SurvivesKillsAtAnyMoment) {
    kemora::TestWorld tw;
    std::string path = kemora::DataDir::File("prefs.json");
    kemora::ExpectSavesSurviveKills(
        30,
        [&] {
            kemora::Prefs::Open(path);
            for (int i = static_cast<int>(StoryChoices::Load(2).flags.size()) + 1;; ++i) {
                StoryChoices c;
                for (int f = 0; f < i; ++f) c.flags.insert("flag_" + std::to_string(f));
                c.answers[i % 34] = {i % 3, "answer_" + std::to_string(i), Verdict::right, "", false};
                kemora::Prefs::SetInt("n", i);
                StoryChoices::Save(2, c);
            }
        },
        [&] {
            kemora::Prefs::Open(path);
            if (!kemora::Prefs::HasKey("n")) return -1;
            const int n = kemora::Prefs::GetInt("n");
            auto c = StoryChoices::FromText(kemora::Prefs::GetString("CHOICES_3"));
            EXPECT_TRUE(c);
            if (!c) return n;
            EXPECT_EQ(static_cast<int>(c->flags.size()), n);
            EXPECT_TRUE(c->At(n % 34) && c->At(n % 34)->id == "answer_" + std::to_string(n));
            return n;
        });
}

// --- through the real binary -------------------------------------------------------------

std::string Play(const std::string& dir, int girl, const std::string& args) {
    ProcessResult r = RunKemora("--headless --data-dir " + dir + " --girl " + std::to_string(girl) + " --seed 5 " + args);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
}

void Store(const std::string& dir, const nlohmann::json& prefs) { std::ofstream(dir + "/prefs.json") << prefs.dump(); }

nlohmann::json Stored(const std::string& dir) {
    std::ifstream in(dir + "/prefs.json");
    std::stringstream s;
    s << in.rdbuf();
    return nlohmann::json::parse(s.str());
}

// The terms the last build of `level`'s stage plays (after an answer it reads, the rebuild).
std::string LastStageLines(const std::string& out, int level) {
    const std::string key = "STAGE: level " + std::to_string(level) + " for girl ";
    size_t at = out.rfind(key);
    if (at == std::string::npos) return "";
    size_t end = out.find('\n', at);
    return out.substr(at, end - at) + " ";
}

// The drink ordered at level 1 (through the real question) is the one the ending recalls, in
// every ending kind; the band still follows the stored score.
TEST(StoryChoicesPlay, TheEndingRecallsTheDrinkActuallyOrdered) {
    struct Row {
        int girl, hearts, drink;  // drink: level 1's answer (1 black coffee, 2 peach tea, 3 milk tea)
        const char* ending;
        const char* recalled;     // the line naming that drink
        const char* notRecalled;  // the line of another drink in the same place
    } rows[] = {
        {1, 0, 1, "alone", "L33_E07B ", "L33_E07 "},
        {2, 700, 2, "bad", "L33_E46P ", "L33_E46 "},
        {3, 1100, 3, "good", "L33_E83M ", "L33_E83B "},
        {1, 1500, 3, "best", "L33_E85M ", "L33_E85P "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ending);
        std::string dir = kemora::TempDir("drink");
        const std::string g = std::to_string(row.girl);
        Store(dir, {{"GIRL_TYPE", row.girl}, {"LEVEL_" + g, 1}, {"HEAD_SUM_" + g, row.hearts}});
        // Level 1 with the drink chosen; "wrong" elsewhere pays nothing, so the score stays.
        Play(dir, row.girl, "--autoplay wrong --autoplay-answers 1:" + std::to_string(row.drink) + " --until-level 2");
        nlohmann::json prefs = Stored(dir);
        prefs["LEVEL_" + g] = 33;
        Store(dir, prefs);
        std::string out = Play(dir, row.girl, "--autoplay wrong --until-ending");
        EXPECT_NE(out.find(std::string("shows the ") + row.ending + " ending"), std::string::npos) << out;
        std::string lines = LastStageLines(out, 33);
        EXPECT_NE(lines.find(row.recalled), std::string::npos) << lines;
        EXPECT_EQ(lines.find(row.notRecalled), std::string::npos) << lines;
        std::filesystem::remove_all(dir);
    }
}

// A failed confession at level 13: no couple lines at 14, and its chapter card says so.
TEST(StoryChoicesPlay, AFailedConfessionLeavesThemApartAtTheNextLevel) {
    struct Row {
        int answer;  // Diễm My's level 13: 1 is wrong, 2 her best
        bool couple;
    } rows[] = {{1, false}, {2, true}, {0, true}};  // 0: a store with no record of level 13 (resumed at 14)
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        std::string dir = kemora::TempDir("confession");
        Store(dir, {{"GIRL_TYPE", 2}, {"LEVEL_2", row.answer ? 13 : 14}, {"HEAD_SUM_2", 800}});
        std::string out = Play(dir, 2, "--autoplay best" + (row.answer ? " --autoplay-answers 13:" + std::to_string(row.answer) : std::string()) +
                                           " --until-level 15");
        std::string lines = LastStageLines(out, 14);
        ASSERT_FALSE(lines.empty()) << out;
        for (const char* couple : {"L14_S01 ", "L14_S04 ", "L14_S05 "})
            EXPECT_EQ(lines.find(couple) != std::string::npos, row.couple) << couple << lines;
        EXPECT_EQ(lines.find("L14_H01 ") != std::string::npos, !row.couple) << lines;
        EXPECT_NE(out.find(row.couple ? "recap L14_RECAP\n" : "recap L14_RECAP_APART\n"), std::string::npos) << out;
        std::filesystem::remove_all(dir);
    }
}

// A wrong answer at a turning point changes the next level: its lines, and the recap a player
// resuming there reads (a chapter card's at 28); the best answer keeps the warmer ones.
TEST(StoryChoicesPlay, AFailedTurningPointChangesTheNextLevel) {
    struct Row {
        int girl, level, answer;
        bool failed;
        const char* shown;   // a line of the next level this answer leads to
        const char* hidden;  // the line it replaces
        const char* recap;   // what the resumed next level's card says ("" for the chapter card at 28)
    } rows[] = {
        {2, 24, 2, true, "L25_S01W ", "L25_S01 ", "PREVIOUSLY CARD: level 25, recap L25_PREV_COLD\n"},
        {2, 24, 1, false, "L25_S01 ", "L25_S01W ", "PREVIOUSLY CARD: level 25, recap L25_PREV\n"},
        {3, 25, 2, true, "L26_S05W ", "L26_S05 ", "PREVIOUSLY CARD: level 26, recap L26_PREV_COLD\n"},
        {1, 27, 2, true, "L28_W01 ", "L28_P01 ", "recap L28_RECAP_APART\n"},
        {1, 27, 1, false, "L28_P01 ", "L28_W01 ", "recap L28_RECAP\n"},
        {2, 32, 1, true, "L33_R35W ", "L33_R48 ", "PREVIOUSLY CARD: level 33, recap L33_PREV_COLD\n"},
        {2, 32, 3, false, "L33_R48 ", "L33_R35W ", "PREVIOUSLY CARD: level 33, recap L33_PREV\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.level) + ":" + std::to_string(row.answer));
        std::string dir = kemora::TempDir("turning");
        const std::string g = std::to_string(row.girl);
        Store(dir, {{"GIRL_TYPE", row.girl}, {"LEVEL_" + g, row.level}, {"HEAD_SUM_" + g, 1500}});
        const std::string answers = " --autoplay-answers " + std::to_string(row.level) + ":" + std::to_string(row.answer);
        const std::string until = row.level == 32 ? " --until-ending" : " --until-level " + std::to_string(row.level + 2);
        std::string out = Play(dir, row.girl, "--autoplay best" + answers + until);
        std::string lines = LastStageLines(out, row.level + 1);
        ASSERT_FALSE(lines.empty()) << out;
        EXPECT_NE(lines.find(row.shown), std::string::npos) << lines;
        EXPECT_EQ(lines.find(row.hidden), std::string::npos) << lines;
        // Resumed at the next level with the same record (the chapter level shows its card on the advance).
        if (row.level != 27) {
            nlohmann::json prefs = Stored(dir);
            prefs["LEVEL_" + g] = row.level + 1;
            prefs["HEAD_SUM_" + g] = 1500;
            Store(dir, prefs);
            out = Play(dir, row.girl, "--autoplay best --until-level " + std::to_string(row.level + 2));
        }
        EXPECT_NE(out.find(row.recap), std::string::npos) << out;
        std::filesystem::remove_all(dir);
    }
}

// The smaller choices of the second half (what they grill at the camp, what he brings her
// parents, what he bought her in Đà Lạt) are recalled levels later and in the endings.
TEST(StoryChoicesPlay, SmallerChoicesAreRecalledLater) {
    struct Row {
        int girl, from, hearts;
        const char* play;     // the automated player's style
        const char* choice;   // level:option
        int recalledAt;       // the level whose lines recall it
        const char* shown;    // the line for that option
        const char* hidden;   // the line for another option in the same place
    } rows[] = {
        {1, 20, 1100, "best", "20:2", 29, "L29_S02_CORN ", "L29_S02_POT "},
        {2, 24, 1100, "best", "24:1", 26, "L26_S07_ORCH ", "L26_S07_WINE "},
        {1, 24, 1500, "best", "24:2", 33, "L33_R34_WINE ", "L33_R34_FRUIT "},
        {3, 29, 0, "wrong", "29:3", 33, "L33_E30_CAM ", "L33_E30_SCARF "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.choice);
        std::string dir = kemora::TempDir("smallchoice");
        const std::string g = std::to_string(row.girl);
        Store(dir, {{"GIRL_TYPE", row.girl}, {"LEVEL_" + g, row.from}, {"HEAD_SUM_" + g, row.hearts}});
        const std::string until = row.recalledAt == 33 ? " --until-ending" : " --until-level " + std::to_string(row.recalledAt + 1);
        std::string out = Play(dir, row.girl, std::string("--autoplay ") + row.play + " --autoplay-choices " + row.choice + until);
        std::string lines = LastStageLines(out, row.recalledAt);
        ASSERT_FALSE(lines.empty()) << out;
        EXPECT_NE(lines.find(row.shown), std::string::npos) << lines;
        EXPECT_EQ(lines.find(row.hidden), std::string::npos) << lines;
        std::filesystem::remove_all(dir);
    }
}

// The proposal answer chooses the scene within the ending band the score chose.
TEST(StoryChoicesPlay, EachProposalAnswerGivesItsOwnScene) {
    struct Row {
        int girl, hearts;
        const char* ending;
        const char* scenes[3];  // the opening line for answers 1 (poem), 2 (argue), 3 (home)
    } rows[] = {
        {2, 1100, "good", {"L33_R39_POEM ", "L33_R39 ", "L33_R39_HOME "}},
        {1, 1500, "best", {"L33_R28 ", "L33_R28_ARGUE ", "L33_R28_HOME "}},
        {3, 700, "bad", {"L33_E54_POEM ", "L33_E54_ARGUE ", "L33_E54 "}},
        {2, 0, "alone", {"L33_E12_POEM ", "L33_E12 ", "L33_E12_HOME "}},
    };
    for (const Row& row : rows) {
        for (int answer = 1; answer <= 3; ++answer) {
            SCOPED_TRACE(std::string(row.ending) + " " + std::to_string(answer));
            std::string dir = kemora::TempDir("proposal");
            const std::string g = std::to_string(row.girl);
            Store(dir, {{"GIRL_TYPE", row.girl}, {"LEVEL_" + g, 33}, {"HEAD_SUM_" + g, row.hearts}});
            std::string out = Play(dir, row.girl, "--autoplay best --autoplay-answers 33:" + std::to_string(answer) + " --until-ending");
            EXPECT_NE(out.find(std::string("shows the ") + row.ending + " ending"), std::string::npos) << out;
            std::string lines = LastStageLines(out, 33);
            for (int other = 1; other <= 3; ++other)
                EXPECT_EQ(lines.find(row.scenes[other - 1]) != std::string::npos, other == answer) << row.scenes[other - 1] << lines;
            std::filesystem::remove_all(dir);
        }
    }
}

}  // namespace
