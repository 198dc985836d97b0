// The seen-lines file: a saver killed at any moment leaves the old or the new whole file; a
// damaged or missing file starts the set empty and is written afresh.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/DataDir.h"
#include "game/dialogue/SeenLines.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Tests the seen-lines file against the sudden death of its writer and against bad bytes. In the
// first test a forked child marks and saves line after line until the parent kills it and loads
// what is left, so one file grows over the rounds. Term makes each line's key from a running
// number, which lets the parent work out the keys that a file of a given size must hold.
std::string Term(int i) { return "L" + std::to_string(i % 34) + "_S" + std::to_string(i); }

TEST(SeenLines, KillingASaverAtAnyMomentLeavesTheOldOrTheNewFile) {
    TestWorld tw;
    std::string path = DataDir::File(SeenLines::kFileName);
    std::mt19937 rng(42);
    size_t lastSeen = 0;
    for (int round = 0; round < 30; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            SeenLines::Load(path);
            // Goes on from the stored count, so the numbering has no gaps: after 120 lines the
            // next is L18_S120 for girl 0. The loop has no end, so the child never runs on into
            // the parent's checks.
            for (int i = static_cast<int>(SeenLines::Size());; ++i) {
                SeenLines::Mark(i % 3, Term(i));
                SeenLines::Save();
            }
        }
        usleep(std::uniform_int_distribution<int>(2000, 30000)(rng));
        kill(pid, SIGKILL);
        // Waits until the child is really gone, so nothing writes the file while it is being
        // loaded.
        waitpid(pid, nullptr, 0);
        tw.ClearLog();
        EXPECT_TRUE(SeenLines::Load(path)) << "round " << round;
        EXPECT_FALSE(tw.LoggedContaining("is damaged")) << "round " << round;
        // Lines are marked in order, so a whole generation holds every line up to its size.
        size_t n = SeenLines::Size();
        for (size_t i = 0; i < n; i += 97) EXPECT_TRUE(SeenLines::Seen(static_cast<int>(i % 3), Term(static_cast<int>(i))));
        // Equality is allowed because a child may be killed before its first save of the round.
        EXPECT_GE(n, lastSeen);
        lastSeen = n;
    }
    EXPECT_GT(lastSeen, 0u);
}

// A damaged file keeps every whole line (the file as it was is kept aside and the set written
// back clean); a file that is not a seen-lines file at all starts the set empty.
TEST(SeenLines, ADamagedFileKeepsEveryWholeLineAndAMissingOneStartsEmpty) {
    TestWorld tw;
    std::string path = DataDir::File(SeenLines::kFileName);
    struct Case {
        const char* name;
        const char* bytes;  // nullptr: no file
        bool usable;
        size_t kept;
    } cases[] = {{"missing", nullptr, true, 0},
                 {"garbage", "\x01\x02 not a seen file", false, 0},
                 {"cut short", "kemora-seen-lines 1\n0 L00_S01\n0 L00_S0", false, 1},
                 {"wrong count", "kemora-seen-lines 1\n0 L00_S01\nend 2\n", false, 1},
                 {"bad girl", "kemora-seen-lines 1\n7 L00_S01\nend 1\n", false, 0},
                 {"one bad line among good ones", "kemora-seen-lines 1\n0 L00_S01\nx\n2 L03_S02\nend 3\n", false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& e : std::filesystem::directory_iterator(tw.dataDir())) {
            std::filesystem::remove(e.path());
        }
        if (c.bytes) std::ofstream(path, std::ios::binary) << c.bytes;
        tw.ClearLog();
        EXPECT_EQ(SeenLines::Load(path), c.usable);
        EXPECT_EQ(SeenLines::Size(), c.kept);
        EXPECT_EQ(SeenLines::Seen(0, "L00_S01"), c.kept > 0);
        EXPECT_FALSE(SeenLines::Seen(0, "L00_S0")) << "a line cut short is left out";
        EXPECT_EQ(tw.LoggedContaining("is damaged"), !c.usable);
        int aside = 0;
        for (auto& e : std::filesystem::directory_iterator(tw.dataDir()))
            if (e.path().filename().string().rfind("seen_lines.txt.corrupt-", 0) == 0) {
                ++aside;
            }
        EXPECT_EQ(aside, c.usable ? 0 : 1);
        SeenLines::Mark(1, "L05_S02");
        ASSERT_TRUE(SeenLines::Save());
        tw.ClearLog();
        ASSERT_TRUE(SeenLines::Load(path));
        EXPECT_FALSE(tw.LoggedContaining("is damaged"));
        EXPECT_EQ(SeenLines::Size(), c.kept + 1);
        EXPECT_TRUE(SeenLines::Seen(1, "L05_S02"));
        EXPECT_FALSE(SeenLines::Seen(0, "L05_S02"));
    }
    SeenLines::Clear();
}

}  // namespace
}  // namespace kemora
