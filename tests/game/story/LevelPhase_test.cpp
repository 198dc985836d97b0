// The level end's pay-out as the level's phase draws it: which ends pay, how much, and which
// may show an interstitial, for every kind of level end.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Random.h"
#include "game/story/LevelPhase.h"
#include "game/story/StoryConstants.h"

namespace kemora {
namespace {

// A phase that has seen one answer (and, when `runner`, the runner point after it).
LevelPhase Answered(bool right, bool best, bool runner) {
    LevelPhase p;
    p.OpenAnswers();
    EXPECT_TRUE(p.TakeAnswer(right));
    p.StartBranch({right, best});
    p.BranchPlaying();
    if (runner) {
        EXPECT_TRUE(p.ReachRunner());
    }
    return p;
}

TEST(LevelPhase, TheLevelEndPaysByVerdictLevelAndBuild) {
    struct Case {
        const char* what;
        int level;
        bool right, best, runner, memory, desktop;
        int lo, hi;  // hearts drawn, inclusive (0, 0: none)
        bool interstitial;
    } cases[] = {
        {"best answer, desktop", 5, true, true, false, false, true, 50, 70, false},
        {"best answer, phone", 5, true, true, false, false, false, 30, 60, false},
        {"right answer", 5, true, false, false, false, true, 1, 10, true},
        {"wrong answer", 5, false, false, false, false, true, 0, 0, true},
        {"right answer, then the runner", 5, true, true, true, false, true, 0, 0, true},
        {"level 0", 0, true, true, false, false, true, 0, 0, true},
        {"level 2", 2, true, true, false, false, true, 0, 0, true},
        {"the last level", story::kLastLevel, true, true, false, false, true, 0, 0, true},
        {"a replay from the memories", 5, true, true, false, true, true, 0, 0, false},
        {"a replay, wrong answer", 5, false, false, false, true, true, 0, 0, false},
    };
    Random::Seed(11);
    for (const Case& c : cases) {
        LevelPhase p = Answered(c.right, c.best, c.runner);
        int lo = 1000, hi = -1;
        for (int i = 0; i < 400; ++i) {
            LevelPhase::Payout pay = p.LevelEnd(c.level, c.memory, c.desktop);
            lo = std::min(lo, pay.hearts);
            hi = std::max(hi, pay.hearts);
            ASSERT_EQ(pay.interstitial, c.interstitial) << c.what;
        }
        EXPECT_EQ(lo, c.lo) << c.what;  // 400 draws reach both ends of the range
        EXPECT_EQ(hi, c.hi) << c.what;
    }
}

TEST(LevelPhase, OneChoicePerRevealAndTheRunnerOncePerAnswer) {
    LevelPhase p;
    EXPECT_FALSE(p.TakeAnswer(true)) << "before the reveal has finished";
    EXPECT_TRUE(p.ReachQuestion(12.0));
    EXPECT_FALSE(p.ReachQuestion(13.0)) << "the question is already up";
    p.OpenAnswers();
    EXPECT_TRUE(p.TakeAnswer(false));
    EXPECT_FALSE(p.TakeAnswer(true)) << "a second choice";
    EXPECT_FALSE(p.verdictRight());
    EXPECT_DOUBLE_EQ(p.StartBranch({false, false}), 12.0 + static_cast<double>(0.1f));
    p.BranchPlaying();
    EXPECT_TRUE(p.ReachRunner());
    p.RunnerStarted();
    EXPECT_FALSE(p.ReachRunner()) << "a second runner point before the next answer";
    p.SetResumedRun(true);
    EXPECT_TRUE(p.EndRun());
    EXPECT_FALSE(p.EndRun()) << "the mark is cleared by the win";
}

}  // namespace
}  // namespace kemora
