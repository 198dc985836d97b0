// The preference store: typed values, the JSON file, corrupt files and crash safety.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/core/DataDir.h"
#include "engine/core/Prefs.h"
#include "tests/support/KemoraProcess.h"
#include "tests/support/KillTest.h"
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
    ExpectSavesSurviveKills(
        40,
        [&] {
            Prefs::Open(path);
            for (int i = Prefs::GetInt("n") + 1;; ++i) {
                Prefs::SetInt("n", i);
                Prefs::SetString("blob", std::string(20000, static_cast<char>('a' + i % 26)));
                Prefs::SetString("check", std::to_string(i));
                Prefs::Save();
            }
        },
        [&] {
            Prefs::Open(path);
            EXPECT_FALSE(tw.LoggedContaining("is not a preference file"));
            if (!Prefs::HasKey("n")) return -1;
            int n = Prefs::GetInt("n");
            EXPECT_EQ(Prefs::GetString("check"), std::to_string(n));
            EXPECT_EQ(Prefs::GetString("blob"), std::string(20000, static_cast<char>('a' + n % 26)));
            return n;
        });
}

// Hand-edited or damaged stores: each row plants one bad value (or a bad thing beside the
// file) among good keys. The good keys survive, the bad key reads as absent with a warning
// naming it, and nothing is set aside.
TEST(PrefsTest, OneBadValueCostsOnlyItsKey) {
    struct Row {
        const char* name;
        const char* bad;        // the bad member, as written in the file
        const char* key;        // its key
        const char* warning;    // what the log says about it
    };
    const Row rows[] = {
        {"64-bit int", R"("LEVEL_2": 4294967298)", "LEVEL_2", "outside the 32-bit range"},
        {"int below int32", R"("GIRL_TYPE": -2147483649)", "GIRL_TYPE", "outside the 32-bit range"},
        {"1e400", R"("AVATAR_XX_MAN": 1e400)", "AVATAR_XX_MAN", "outside the float range"},
        {"beyond float", R"("AVATAR_YY_MAN": 3.5e38)", "AVATAR_YY_MAN", "outside the float range"},
        {"lone high surrogate", R"("MY_NAME": "Minh\ud800")", "MY_NAME", "broken text"},
        {"lone low surrogate", R"("G1_NAME": "\udc00")", "G1_NAME", "broken text"},
        {"bad escape", R"("G2_NAME": "a\qb")", "G2_NAME", "broken text"},
        {"invalid UTF-8", "\"G3_NAME\": \"\xC3\x28\"", "G3_NAME", "broken text"},
        {"invalid lead byte", "\"G1_NAME\": \"Mi\xFF\x96\x97\"", "G1_NAME", "broken text"},
        {"boolean", R"("SOUND": true)", "SOUND", "not a number or a text"},
        {"null", R"("AVATAR_SHOW": null)", "AVATAR_SHOW", "not a number or a text"},
        {"nested object", R"("LEVEL_3": {"a": [1, "}", {"b": 2}]})", "LEVEL_3", "not a number or a text"},
        {"list", R"("HEAD_SUM_1": [1, 2])", "HEAD_SUM_1", "not a number or a text"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestWorld tw;
        std::string path = DataDir::File("prefs.json");
        std::ofstream(path) << "{\"KEEP_INT\": 7, " << row.bad
                            << ", \"KEEP_FLOAT\": 0.25, \"KEEP_TEXT\": \"Tuyết Nhi\"}";
        EXPECT_TRUE(Prefs::Open(path));
        EXPECT_EQ(Prefs::GetInt("KEEP_INT"), 7);
        EXPECT_EQ(Prefs::GetFloat("KEEP_FLOAT"), 0.25f);
        EXPECT_EQ(Prefs::GetString("KEEP_TEXT"), "Tuyết Nhi");
        EXPECT_FALSE(Prefs::HasKey(row.key));
        EXPECT_TRUE(tw.LoggedContaining(std::string("key \"") + row.key + "\" ")) << "the warning names the key";
        EXPECT_TRUE(tw.LoggedContaining(row.warning));
        EXPECT_FALSE(tw.LoggedContaining("is not a preference file"));
        for (auto& e : std::filesystem::directory_iterator(tw.dataDir()))
            EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
        // The next save writes the good keys and drops the bad one.
        ASSERT_TRUE(Prefs::Save());
        Prefs::Open(path);
        EXPECT_EQ(Prefs::GetInt("KEEP_INT"), 7);
        EXPECT_FALSE(Prefs::HasKey(row.key));
    }
}

TEST(PrefsTest, IntegralFloatsReadAsInts) {
    TestWorld tw;
    std::string path = DataDir::File("prefs.json");
    std::ofstream(path) << R"({"LEVEL_2": 12.0, "HEAD_SUM_2": 1.5e3, "NEAR": 12.5})";
    ASSERT_TRUE(Prefs::Open(path));
    EXPECT_EQ(Prefs::GetInt("LEVEL_2"), 12);
    EXPECT_EQ(Prefs::GetInt("HEAD_SUM_2"), 1500);
    EXPECT_EQ(Prefs::GetInt("NEAR", -1), -1);
}

// Two unreadable stores in the same second: the second set-aside file must not replace the first.
TEST(PrefsTest, SetAsideFilesNeverOverwriteEachOther) {
    TestWorld tw;
    std::string path = DataDir::File("prefs.json");
    std::set<std::string> contents;
    for (const char* torn : {"{\"LEVEL_1\": 3,", "[1, 2]", "{\"a\" 1}"}) {
        std::ofstream(path) << torn;
        EXPECT_FALSE(Prefs::Open(path));
        EXPECT_FALSE(Prefs::readProblem().empty());
    }
    for (auto& e : std::filesystem::directory_iterator(tw.dataDir()))
        if (e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0) contents.insert(ReadFile(e.path()));
    EXPECT_EQ(contents, (std::set<std::string>{"{\"LEVEL_1\": 3,", "[1, 2]", "{\"a\" 1}"}));
}

// Things planted where the temporary file goes: a link to a file outside the data folder, a
// folder, a plain file. Saving works, and the outside file is untouched.
TEST(PrefsTest, SavesNeverWriteThroughAPlantedTemporaryFile) {
    struct Row {
        const char* name;
        std::function<void(const std::string& tmp, const std::string& outside)> plant;
    };
    namespace fs = std::filesystem;
    const Row rows[] = {
        {"link out", [](const std::string& tmp, const std::string& outside) { fs::create_symlink(outside, tmp); }},
        {"dangling link", [](const std::string& tmp, const std::string& outside) { fs::create_symlink(outside + ".none", tmp); }},
        {"folder", [](const std::string& tmp, const std::string&) { fs::create_directories(tmp + "/inner"); }},
        {"plain file", [](const std::string& tmp, const std::string&) { std::ofstream(tmp) << "stale"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestWorld tw;
        std::string outsideDir = TempDir("outside");
        std::string outside = outsideDir + "/precious.txt";
        std::ofstream(outside) << "keep me";
        std::string path = DataDir::File("prefs.json");
        for (const char* suffix : {".tmp", ".tmp-1-1-00000000"}) row.plant(path + suffix, outside);
        Prefs::Open(path);
        for (int i = 0; i < 3; ++i) {
            Prefs::SetInt("LEVEL_1", 5 + i);
            ASSERT_TRUE(Prefs::Save());
        }
        Prefs::Open(path);
        EXPECT_EQ(Prefs::GetInt("LEVEL_1"), 7);
        EXPECT_EQ(ReadFile(outside), "keep me");
        EXPECT_FALSE(fs::exists(outside + ".none"));
        for (auto& e : fs::directory_iterator(outsideDir)) EXPECT_EQ(e.path().filename(), "precious.txt");
        fs::remove_all(outsideDir);
    }
}

// A data folder that cannot take the file: saves fail, the reason is kept for the on-screen
// notice, and --prefs refuses with the reason instead of printing an empty store.
TEST(PrefsTest, AnUnwritableDataFolderIsReported) {
    TestWorld tw;
    std::string blocker = tw.dataDir() + "/not-a-folder";
    std::ofstream(blocker) << "x";
    EXPECT_FALSE(Prefs::Open(blocker + "/prefs.json"));
    EXPECT_FALSE(Prefs::readProblem().empty());
    int before = Prefs::saveFailures();
    Prefs::SetInt("LEVEL_1", 3);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_FALSE(Prefs::saveProblem().empty());
    EXPECT_EQ(Prefs::saveFailures(), before + 1);
    EXPECT_EQ(ReadFile(blocker), "x");

    ProcessResult r = RunKemora("--headless --data-dir " + blocker + " --prefs");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("cannot be read"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not-a-folder"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kemora
