// The last level's heart-score jump, by score and by where the timeline is.
#include <gtest/gtest.h>

#include "engine/timeline/PlayableDirector.h"
#include "game/story/GameManager.h"
#include "game/story/JumpTimeLine.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Each case sets a heart score and a timeline position, switches a JumpTimeLine on and reads where
// the director then stands. Scores of 500 to 999, and from 1250 up, land at 175.15 from every
// position tried; the others stay where they were, except that 1100 also jumps when the timeline
// is only at 20 seconds.
TEST(JumpTimeLineTest, JumpsByHeartScoreOrWhenStillInTheFirstThirtySeconds) {
    struct Case {
        int hearts;
        double at;
        double expect;
    };
    const Case cases[] = {
        {1100, 40, 40},     {1100, 20, 175.15}, {600, 40, 175.15}, {600, 20, 175.15},
        {600, 100, 175.15}, {499, 60, 60},      {500, 60, 175.15}, {999, 60, 175.15},
        {1000, 60, 60},     {1249, 60, 60},     {1250, 60, 175.15},
    };
    for (const Case& c : cases) {
        TestWorld tw;
        GameObject* gmObj = tw.world().CreateObject("GameManager", nullptr, false);
        auto* gm = gmObj->AddComponent<GameManager>();
        GameManager::instance = gm;
        gm->headSum = c.hearts;
        GameObject* dirObj = tw.world().CreateObject("timeline");
        auto* d = dirObj->AddComponent<PlayableDirector>();
        d->playableAsset = std::make_shared<TimelineAsset>();
        d->playableAsset->duration = 200;
        d->SetTime(c.at);
        GameObject* sw = tw.world().CreateObject("jump", nullptr, false);
        auto* j = sw->AddComponent<JumpTimeLine>();
        j->director = d;
        // Switching the object on triggers the jump, so score, position and director have to be
        // set before this line.
        sw->SetActive(true);
        EXPECT_NEAR(d->time(), c.expect, 1e-4) << "hearts " << c.hearts << " at " << c.at;
    }
}

}  // namespace
}  // namespace kemora
