// The seen-lines file: a saver killed at any moment leaves the old or the new whole file; a
// damaged or missing file starts the set empty and is written afresh.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(SeenLines, ADamagedOrMissingFileStartsEmptyAndIsWrittenAfresh) {
    TestWorld tw;
    std::string path = DataDir::File(SeenLines::kFileName);
    struct Case {
        const char* name;
        const char* bytes;  // nullptr: no file
        bool usable;
    } cases[] = {{"missing", nullptr, true},
                 {"garbage", "\x01\x02 not a seen file", false},
                 {"cut short", "kemora-seen-lines 1\n0 L00_S01\n0 L00_S0", false},
                 {"wrong count", "kemora-seen-lines 1\n0 L00_S01\nend 2\n", false},
                 {"bad girl", "kemora-seen-lines 1\n7 L00_S01\nend 1\n", false}};
    for (const Case& c : cases) {
        std::remove(path.c_str());
        if (c.bytes) std::ofstream(path, std::ios::binary) << c.bytes;
        tw.ClearLog();
        EXPECT_EQ(SeenLines::Load(path), c.usable) << c.name;
        // The case before left a line in memory, so this also shows that loading replaces the set
        // even when it fails.
        EXPECT_EQ(SeenLines::Size(), 0u) << c.name;
        EXPECT_EQ(tw.LoggedContaining("is damaged"), !c.usable) << c.name;
        SeenLines::Mark(1, "L05_S02");
        ASSERT_TRUE(SeenLines::Save()) << c.name;
        // Loads again so that the checks below read what reached the disk, not what Mark left in
        // memory.
        ASSERT_TRUE(SeenLines::Load(path)) << c.name;
        EXPECT_TRUE(SeenLines::Seen(1, "L05_S02")) << c.name;
        EXPECT_FALSE(SeenLines::Seen(0, "L05_S02")) << c.name;
    }
    SeenLines::Clear();
}

}  // namespace
}  // namespace kemora
