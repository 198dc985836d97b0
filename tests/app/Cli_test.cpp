// The kemora executable's flags, run as a player or a tester would run them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct RunResult {
    int status;
    std::string out;
};

RunResult Kemora(const std::string& args) {
    std::string cmd = std::string(KEMORA_BIN) + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    int st = pclose(p);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

std::string TempDir() {
    char tmpl[] = "/tmp/kemora-cli-XXXXXX";
    return mkdtemp(tmpl);
}

TEST(CliTest, UnknownFlagsAndBadValuesExitWithStatusTwo) {
    for (const char* args : {"--bogus", "--seed abc", "--seconds", "--seconds -1", "--platform wii",
                             "--data-dir", "stray"}) {
        EXPECT_EQ(Kemora(args).status, 2) << args;
    }
    EXPECT_EQ(Kemora("--version").out, "kemora " KEMORA_VERSION "\n");
    RunResult help = Kemora("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
}

TEST(CliTest, PrefsPrintsTheStoreAsOneJsonObjectAndAHandWrittenStoreIsRead) {
    std::string dir = TempDir();
    EXPECT_EQ(Kemora("--data-dir " + dir + " --prefs").out, "{}\n");
    std::ofstream(dir + "/prefs.json") << R"({"GIRL_TYPE":2,"LEVEL_2":6,"AVATAR_XX_MAN":0.5,"MY_NAME":"Minh"})";
    RunResult r = Kemora("--data-dir " + dir + " --prefs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "{\"AVATAR_XX_MAN\":0.5,\"GIRL_TYPE\":2,\"LEVEL_2\":6,\"MY_NAME\":\"Minh\"}\n");
    std::filesystem::remove_all(dir);
}

TEST(CliTest, HeadlessRunEndsAfterItsSecondsAndCreatesTheDataFolder) {
    std::string dir = TempDir() + "/nested/data";
    RunResult r = Kemora("--headless --seconds 1 --seed 3 --data-dir " + dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
}

}  // namespace
