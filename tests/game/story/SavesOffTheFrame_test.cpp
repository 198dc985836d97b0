// A level played on a disk that takes no write until the level is over: every frame of it runs
// (the answer, the heart pay-out, the level's end and its saves), nothing waits for the disk,
// and once the disk answers the newest store and memories land; quitting waits for them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/core/AtomicFile.h"
#include "engine/core/DataDir.h"
#include "engine/core/Prefs.h"
#include "engine/core/SaveWriter.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/progress/KemoraData.h"
#include "game/story/AnswerLevel.h"
#include "game/story/Ending.h"
#include "game/story/GameManager.h"
#include "game/story/Memories.h"
#include "game/story/UImanager.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

TEST(SavesOffTheFrame, ALevelPlayedOnAHeldDiskNeverWaitsAndItsSavesLand) {
    TestWorld tw;
    Options options;
    RegisterScenes(tw.world(), options);
    const std::string prefsPath = DataDir::File("prefs.json");
    const std::string memoriesPath = DataDir::File(Memories::kFileName);
    Memories::Load();

    // The disk holds the first write it is given until released; every later one is counted.
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    std::atomic<int> writes{0};
    SetWriteHookForTests([&](const std::string&) {
        if (++writes > 1) return 0;
        std::unique_lock lock(m);
        // A safety valve only: a save made on the frame would show as writes counted below.
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
        return 0;
    });
    SaveWriter::Start();

    Prefs::SetInt("GIRL_TYPE", 2);
    KemoraData::SetLevel(1);
    KemoraData::SetHeadSum(0);
    tw.world().LoadSceneNow(kLevelScene);
    tw.Frames(1);
    UImanager& ui = *UImanager::instance;
    auto stepUntil = [&](const std::function<bool()>& done) {
        int frames = 0;
        while (!done() && frames < 60 * 300) {
            tw.world().Step(1.0 / 60.0);
            ++frames;
        }
        return frames;
    };
    stepUntil([&] { return ui.questionUp() && GameManager::instance->canClick(); });
    ASSERT_TRUE(GameManager::instance->canClick());
    int pick = -1;
    const GirlType g = GameManager::instance->girlType;
    for (int i = 0; i < static_cast<int>(ui.question.size()) && pick < 0; ++i) {
        Text* t = ui.question[static_cast<size_t>(i)]->GetComponentInChildren<Text>(true);
        if (t->gameObject().GetComponentInParent<AnswerLevel>()->IsRight(*t, g) &&
            t->GetComponent<Ending>()->ForGirl(g)->isBestEnding)
            pick = i;
    }
    ASSERT_GE(pick, 0);
    tw.Click(*ui.question[static_cast<size_t>(pick)]->GetComponent<Button>()->targetGraphic);
    const int frames = stepUntil([] { return KemoraData::GetLevel() == 2; });
    ASSERT_EQ(KemoraData::GetLevel(), 2) << "the level ended while the disk was held";
    EXPECT_GT(frames, 60);
    EXPECT_GT(KemoraData::GetHeadSum(), 0);
    EXPECT_EQ(writes.load(), 1) << "one write in flight on the writer; none made on a frame";

    {
        std::lock_guard lock(m);
        released = true;
    }
    cv.notify_all();
    SaveWriter::Stop();  // as quitting does
    SetWriteHookForTests(nullptr);
    EXPECT_LE(writes.load(), 4) << "only the newest contents of each file are written";
    const int hearts = KemoraData::GetHeadSum();
    ASSERT_TRUE(Prefs::Open(prefsPath));
    EXPECT_EQ(Prefs::GetInt("LEVEL_2"), 2);
    EXPECT_EQ(Prefs::GetInt("HEAD_SUM_2"), hearts);
    ASSERT_TRUE(Memories::Load(memoriesPath));
    EXPECT_TRUE(Memories::BestAnswerFound(1, 1));
}

}  // namespace
}  // namespace kemora
