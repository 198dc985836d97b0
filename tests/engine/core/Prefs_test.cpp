// The preference store: typed values, the JSON file, corrupt files and crash safety.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/core/DataDir.h"
#include "engine/core/Prefs.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PrefsTest, ValuesAreTypedAndAMismatchedReadGivesTheDefault) {
    TestWorld tw;
    Prefs::SetInt("i", 7);
    Prefs::SetFloat("f", 0.5f);
    Prefs::SetString("s", "Tuyết Nhi");
    EXPECT_EQ(Prefs::GetInt("i"), 7);
    EXPECT_EQ(Prefs::GetFloat("i"), 0.0f);
    EXPECT_EQ(Prefs::GetString("i", "d"), "d");
    EXPECT_EQ(Prefs::GetInt("f", -1), -1);
    EXPECT_EQ(Prefs::GetString("s"), "Tuyết Nhi");
    EXPECT_TRUE(Prefs::HasKey("f"));
    Prefs::DeleteKey("f");
    EXPECT_FALSE(Prefs::HasKey("f"));
    Prefs::DeleteAll();
    EXPECT_EQ(Prefs::Count(), 0u);
}

TEST(PrefsTest, FileHoldsTheJsonObjectAndReadsBackWithItsTypes) {
    TestWorld tw;
    Prefs::SetInt("LEVEL_1", 6);
    Prefs::SetFloat("AVATAR_SCALE_MAN", 1.0f);
    Prefs::SetFloat("AVATAR_XX_MAN", 0.2f);
    Prefs::SetString("MY_NAME", "Minh");
    ASSERT_TRUE(Prefs::Save());
    std::string path = DataDir::File("prefs.json");
    EXPECT_EQ(ReadFile(path),
              R"({"AVATAR_SCALE_MAN":1.0,"AVATAR_XX_MAN":0.2,"LEVEL_1":6,"MY_NAME":"Minh"})");
    Prefs::Open(path);
    EXPECT_EQ(Prefs::GetInt("LEVEL_1"), 6);
    EXPECT_EQ(Prefs::GetFloat("AVATAR_SCALE_MAN"), 1.0f);
    EXPECT_EQ(Prefs::GetFloat("AVATAR_XX_MAN"), 0.2f);
    EXPECT_EQ(Prefs::GetString("MY_NAME"), "Minh");
}

TEST(PrefsTest, AFileThatDoesNotParseIsMovedAsideAndTheStoreStartsEmpty) {
    TestWorld tw;
    std::string path = DataDir::File("prefs.json");
    std::ofstream(path) << "{\"LEVEL_1\": 3,";  // torn
    Prefs::Open(path);
    EXPECT_EQ(Prefs::Count(), 0u);
    EXPECT_TRUE(tw.LoggedContaining("is not a preference file"));
    EXPECT_FALSE(std::filesystem::exists(path));
    int aside = 0;
    for (auto& e : std::filesystem::directory_iterator(tw.dataDir()))
        if (e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0) {
            aside++;
            EXPECT_EQ(ReadFile(e.path()), "{\"LEVEL_1\": 3,");
        }
    EXPECT_EQ(aside, 1);
}

// A child process saves in a loop and is killed at random moments; each time, the file must
// load and hold one consistent generation of values.
TEST(PrefsTest, KillingASaverAtAnyMomentLeavesTheOldOrTheNewFile) {
    TestWorld tw;
    std::string path = DataDir::File("prefs.json");
    std::mt19937 rng(42);
    int lastSeen = -1;
    for (int round = 0; round < 40; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Prefs::Open(path);
            for (int i = Prefs::GetInt("n") + 1;; ++i) {
                Prefs::SetInt("n", i);
                Prefs::SetString("blob", std::string(20000, static_cast<char>('a' + i % 26)));
                Prefs::SetString("check", std::to_string(i));
                Prefs::Save();
            }
        }
        usleep(std::uniform_int_distribution<int>(2000, 30000)(rng));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        Prefs::Open(path);
        ASSERT_FALSE(tw.LoggedContaining("is not a preference file")) << "round " << round;
        if (!Prefs::HasKey("n")) continue;  // killed before the very first save
        int n = Prefs::GetInt("n");
        EXPECT_EQ(Prefs::GetString("check"), std::to_string(n));
        EXPECT_EQ(Prefs::GetString("blob"), std::string(20000, static_cast<char>('a' + n % 26)));
        EXPECT_GE(n, lastSeen);
        lastSeen = n;
    }
    EXPECT_GT(lastSeen, 0);
}

}  // namespace
}  // namespace kemora
