// Saves off the frame: with the writer thread running, a save never waits for the disk, the
// newest contents of a file win over older pending ones, a file's saves land in order, quitting
// waits for what is pending, and a kill at any moment leaves the last whole save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>

#include "engine/core/AtomicFile.h"
#include "engine/core/DataDir.h"
#include "engine/core/Prefs.h"
#include "engine/core/SaveWriter.h"
#include "game/dialogue/SeenLines.h"
#include "game/story/Memories.h"
#include "game/story/StoryConstants.h"
#include "tests/support/KillTest.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// A disk that takes no write until the test lets it: the writer thread holds in the hook.
struct HeldDisk {
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    int entered = 0;
    std::atomic<int> writes{0};

    explicit HeldDisk(const std::string& path) {
        SetWriteHookForTests([this, path](const std::string& p) {
            if (p != path) return 0;
            ++writes;
            std::unique_lock lock(m);
            if (++entered > 1) return 0;  // only the first write is held
            cv.notify_all();
            // A safety valve only: a save that waited for this disk on the frame thread would
            // show as many writes below, not as a hang.
            cv.wait_for(lock, std::chrono::seconds(20), [this] { return released; });
            return 0;
        });
    }
    ~HeldDisk() { SetWriteHookForTests(nullptr); }
    void WaitUntilHeld() {
        std::unique_lock lock(m);
        cv.wait(lock, [this] { return entered > 0; });
    }
    void Release() {
        std::lock_guard lock(m);
        released = true;
        cv.notify_all();
    }
};

TEST(SaveWriter, AHeldDiskNeverHoldsAFrameAndTheNewestSaveLands) {
    TestWorld tw;
    const std::string path = DataDir::File("prefs.json");
    const std::string memories = DataDir::File(Memories::kFileName);
    Memories::Load(memories);
    HeldDisk disk(path);
    SaveWriter::Start();
    Prefs::SetInt("n", 1);
    ASSERT_TRUE(Prefs::Save());
    disk.WaitUntilHeld();
    // The disk holds the first save; the game plays on and saves 59 more times, one a frame.
    for (int n = 2; n <= 60; ++n) {
        Prefs::SetInt("n", n);
        EXPECT_TRUE(Prefs::Save());
        tw.Frames(1);
    }
    EXPECT_EQ(disk.writes.load(), 1) << "no save waited for the held disk on the frame";
    // Another file is not held up behind the store's pending contents forever: it is queued.
    Memories::MarkEnding(0, EndingKind::good);
    EXPECT_FALSE(std::filesystem::exists(memories));
    disk.Release();
    SaveWriter::Stop();  // quitting waits for everything pending
    EXPECT_EQ(disk.writes.load(), 2) << "the held save and the newest one; the 58 between were never written";
    EXPECT_TRUE(std::filesystem::exists(memories));
    Prefs::Open(path);
    EXPECT_EQ(Prefs::GetInt("n"), 60);
    EXPECT_TRUE(Memories::Load(memories));
    EXPECT_TRUE(Memories::Reached(0, EndingKind::good));
}

// Reading a file back waits for its pending save: the store reopened mid-run (a memory run's
// end) reads what the last save wrote.
TEST(SaveWriter, ReopeningAFileReadsItsLastSave) {
    TestWorld tw;
    const std::string path = DataDir::File("prefs.json");
    SaveWriter::Start();
    for (int n = 1; n <= 30; ++n) {
        Prefs::SetInt("LEVEL_1", n);
        Prefs::Save();
        Prefs::Open(path);
        EXPECT_EQ(Prefs::GetInt("LEVEL_1"), n);
    }
    SaveWriter::Stop();
}

// The store kill test with the writer thread: generations never go back and each one is whole.
TEST(SaveWriter, KillingTheGameAtAnyMomentLeavesTheLastWholeSave) {
    TestWorld tw;
    const std::string path = DataDir::File("prefs.json");
    ExpectSavesSurviveKills(
        30,
        [&] {
            SaveWriter::Start();
            Prefs::Open(path);
            for (int i = Prefs::GetInt("n") + 1;; ++i) {
                Prefs::SetInt("n", i);
                Prefs::SetString("blob", std::string(20000, static_cast<char>('a' + i % 26)));
                Prefs::SetString("check", std::to_string(i));
                Prefs::Save();
                SaveWriter::Poll();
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
        },
        7);
}

// The side files' kill test with the writer thread: the memories fill in a fixed order and the
// seen lines grow one line a save, so a whole generation is a first stretch of that order.
TEST(SaveWriter, KillingTheGameLeavesEachSideFilesLastWholeSave) {
    struct Row {
        const char* name;
        std::function<void(const std::string&)> saveForever;
        std::function<int(const std::string&)> generation;  // -1: no file yet
    };
    constexpr int kItems = Memories::kGirls * (4 + story::kLevelCount);
    auto has = [](int i) {
        const int per = 4 + story::kLevelCount, g = i / per, k = i % per;
        return k < 4 ? Memories::Reached(g, static_cast<EndingKind>(k)) : Memories::BestAnswerFound(g, k - 4);
    };
    const Row rows[] = {
        {Memories::kFileName,
         [&](const std::string& path) {
             Memories::Load(path);
             for (int i = 0; i < kItems; ++i) {
                 const int per = 4 + story::kLevelCount, g = i / per, k = i % per;
                 if (k < 4)
                     Memories::MarkEnding(g, static_cast<EndingKind>(k));
                 else
                     Memories::MarkBestAnswer(g, k - 4);
                 SaveWriter::Poll();
             }
             SaveWriter::Stop();
             for (;;) pause();
         },
         [&](const std::string& path) {
             if (!std::filesystem::exists(path)) return -1;
             EXPECT_TRUE(Memories::Load(path));
             int n = 0;
             while (n < kItems && has(n)) ++n;
             for (int i = n; i < kItems; ++i) EXPECT_FALSE(has(i)) << "item " << i << " past a gap at " << n;
             return n;
         }},
        {SeenLines::kFileName,
         [](const std::string& path) {
             SeenLines::Load(path);
             for (int i = static_cast<int>(SeenLines::Size());; ++i) {
                 SeenLines::Mark(i % 3, "L" + std::to_string(i));
                 SeenLines::Save();
                 SaveWriter::Poll();
             }
         },
         [](const std::string& path) {
             if (!std::filesystem::exists(path)) return -1;
             EXPECT_TRUE(SeenLines::Load(path));
             const int n = static_cast<int>(SeenLines::Size());
             for (int i = 0; i < n; i += 53) EXPECT_TRUE(SeenLines::Seen(i % 3, "L" + std::to_string(i))) << i;
             return n;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestWorld tw;
        const std::string path = DataDir::File(row.name);
        ExpectSavesSurviveKills(
            20,
            [&] {
                SaveWriter::Start();
                row.saveForever(path);
            },
            [&] {
                tw.ClearLog();
                int n = row.generation(path);
                EXPECT_FALSE(tw.LoggedContaining("is damaged"));
                return n;
            },
            11);
    }
}

}  // namespace
}  // namespace kemora
