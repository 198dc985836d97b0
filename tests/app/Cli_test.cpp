// The kemora executable's flags, run as a player or a tester would run them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/KemoraProcess.h"

namespace {

using kemora::ProcessResult;

// stdout only: the flags' answers are compared whole, without log lines.
ProcessResult Kemora(const std::string& args) { return kemora::RunKemora(args, kemora::Stderr::Discard); }

std::string TempDir() { return kemora::TempDir("cli"); }

TEST(CliTest, UnknownFlagsAndBadValuesExitWithStatusTwo) {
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
    std::ofstream(dir + "/prefs.json") << R"({"GIRL_TYPE":2,"LEVEL_2":6,"AVATAR_XX_MAN":0.5,"MY_NAME":"Minh"})";
    ProcessResult r = Kemora("--data-dir " + dir + " --prefs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "{\"AVATAR_XX_MAN\":0.5,\"GIRL_TYPE\":2,\"LEVEL_2\":6,\"MY_NAME\":\"Minh\"}\n");
    std::filesystem::remove_all(dir);
}

TEST(CliTest, HeadlessRunEndsAfterItsSecondsAndCreatesTheDataFolder) {
    std::string dir = TempDir() + "/nested/data";
    ProcessResult r = Kemora("--headless --seconds 1 --seed 3 --data-dir " + dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
}

}  // namespace
