// The kemora executable's flags, run as a player or a tester would run them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scenes/Options.h"
#include "tests/support/KemoraProcess.h"

namespace {

using kemora::ProcessResult;

// stdout only: the flags' answers are compared whole, without log lines.
ProcessResult Kemora(const std::string& args) { return kemora::RunKemora(args, kemora::Stderr::Discard); }

std::string TempDir() { return kemora::TempDir("cli"); }

TEST(CliTest, UnknownFlagsAndBadValuesExitWithStatusTwo) {
    // The cases cover an unknown flag, values that are no number, negative or not in the list,
    // flags left without a value, and a word that belongs to no flag.
    for (const char* args : {"--bogus", "--seed abc", "--seconds", "--seconds -1", "--platform wii",
                             "--data-dir", "stray"}) {
        EXPECT_EQ(Kemora(args).status, 2) << args;
    }
    EXPECT_EQ(Kemora("--version").out, "kemora " KEMORA_VERSION "\n");
    ProcessResult help = Kemora("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
}

TEST(CliTest, PrefsPrintsTheStoreAsOneJsonObjectAndAHandWrittenStoreIsRead) {
    std::string dir = TempDir();
    EXPECT_EQ(Kemora("--data-dir " + dir + " --prefs").out, "{}\n");
    // Written between two runs. Each run is a new process, so the second can know these values
    // only from the file.
    std::ofstream(dir + "/prefs.json") << R"({"GIRL_TYPE":2,"LEVEL_2":6,"AVATAR_XX_MAN":0.5,"MY_NAME":"Minh"})";
    ProcessResult r = Kemora("--data-dir " + dir + " --prefs");
    EXPECT_EQ(r.status, 0);
    // The keys come back sorted, not in the order they were written, and the numbers are still
    // numbers, 0.5 included.
    EXPECT_EQ(r.out, "{\"AVATAR_XX_MAN\":0.5,\"GIRL_TYPE\":2,\"LEVEL_2\":6,\"MY_NAME\":\"Minh\"}\n");
    std::filesystem::remove_all(dir);
}

TEST(CliTest, HeadlessRunEndsAfterItsSecondsAndCreatesTheDataFolder) {
    // Two folders below the scratch folder, so the run has to create the parent as well as the
    // data folder itself.
    std::string dir = TempDir() + "/nested/data";
    ProcessResult r = Kemora("--headless --seconds 1 --seed 3 --data-dir " + dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
}

// The flag table's value types, checked by the parser once: a run mode reads the typed value.
TEST(CliTest, FlagValuesAreReadByTheirType) {
    using kemora::ParseOptions;
    auto parse = [](std::vector<std::string> args) { return ParseOptions(args); };

    // --screenshot-after takes two values. Putting --girl right behind them shows that the parser
    // takes exactly two and then goes on with the next flag.
    auto shot = parse({"--screenshot-after", "2.5", "a b.png", "--girl", "3", "--autoplay", "wrong"});
    ASSERT_TRUE(shot.ok) << shot.error;
    const kemora::Options& o = shot.options;
    // An ASSERT, because the next two lines dereference the result.
    ASSERT_TRUE(o.Pair("screenshot-after"));
    EXPECT_EQ(o.Pair("screenshot-after")->first, "2.5");
    EXPECT_EQ(o.Pair("screenshot-after")->second, "a b.png") << "a file name keeps its spaces";
    EXPECT_EQ(o.Integer("girl"), 3);
    EXPECT_EQ(o.Text("autoplay"), "wrong");
    EXPECT_FALSE(o.Has("until-level"));

    EXPECT_EQ(parse({"--until-level", "5", "--until-level", "9"}).options.Integer("until-level"), 9)
        << "the last use of a flag counts";
    // The leading dash does not turn -2 into a flag, and this flag accepts a negative number,
    // while --seed in the table below refuses -1.
    EXPECT_EQ(parse({"--until-level", "-2"}).options.Integer("until-level"), -2);

    struct Bad {
        std::vector<std::string> args;
        std::string error;
    };
    // A missing value and a bad one give the same text for --girl. "2x" shows that a leading digit
    // is not enough: the whole value has to be a number.
    for (const Bad& b : std::vector<Bad>{
             {{"--girl", "2x"}, "--girl takes 1, 2 or 3"},
             {{"--girl"}, "--girl takes 1, 2 or 3"},
             {{"--until-level", "ten"}, "--until-level takes a level number"},
             {{"--autoplay", "sometimes"}, "--autoplay takes best, right, wrong, random or flavour"},
             {{"--autoplay-runner", "fly"}, "--autoplay-runner takes jump or skip"},
             {{"--screenshot-after", "2"}, "--screenshot-after needs S FILE"},
             {{"--platform", "wii"}, "--platform takes android, ios or pc"},
             {{"--seed", "-1"}, "--seed needs a number"},
         }) {
        auto r = parse(b.args);
        EXPECT_FALSE(r.ok) << b.args.front();
        EXPECT_EQ(r.error, b.error);
    }
}

}  // namespace
