// The thought bubble's cycle: the picked image swells for 500 steps of 0.01 s, snaps back to
// 1 and starts again; other variants are hidden; switching it off stops the cycle.
#include <gtest/gtest.h>

#include "engine/ui/Graphic.h"
#include "game/effects/ThinkEffct.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

TEST(ThinkEffctTest, OneImageSwellsToAboutOnePointSevenFiveSnapsBackAndStartsAgain) {
    TestWorld tw;
    GameObject* bubble = tw.world().CreateObject("think", nullptr, false);
    GameObject* imgObj = tw.world().CreateObject("cloud", &bubble->transform());
    auto* img = imgObj->AddComponent<Image>();
    // The list is assigned while the bubble is inactive, because the cycle begins on enabling.
    bubble->AddComponent<ThinkEffct>()->images = {img};
    bubble->SetActive(true);

    float last = 1.0f, peak = 1.0f;
    double peakAt = 0, snapAt = -1;
    const double frame = 1.0 / 60.0;
    // Allows up to 12 s, well over the nominal 5 s of growth, because waits of 0.01 s do not line
    // up with 60 frames a second. The loop ends as soon as the snap is seen.
    for (int f = 1; f < 60 * 12 && snapAt < 0; ++f) {
        tw.Frames(1, frame);
        float s = imgObj->transform().localScale.x;
        EXPECT_FLOAT_EQ(imgObj->transform().localScale.y, s);
        if (s > peak) {
            peak = s;
            peakAt = f * frame;
        }
        // The snap from about 1.75 to 1 is a drop of 0.75, so a threshold of 0.5 catches it and
        // ignores anything smaller.
        if (s < last - 0.5f) snapAt = f * frame;
        last = s;
    }
    ASSERT_GT(snapAt, 0) << "the bubble snapped back";
    // A growth of 0.75 over 500 steps is 0.0015 a step, so the tolerance of 0.003 is two steps.
    EXPECT_NEAR(peak, 1.75f, 0.003f);
    // 500 steps of 0.01 s cannot finish before 5 s, so an earlier peak would mean that steps were
    // being run too fast.
    EXPECT_GE(peakAt, 5.0);
    // Snapped to 1 and started again: the next frame is already growing from 1.
    tw.Frames(3, frame);
    float again = imgObj->transform().localScale.x;
    EXPECT_GT(again, 1.0f);
    // Three frames are 0.05 s, about five steps of 0.0015, which gives roughly 1.0075. A cycle
    // that failed to restart from 1 would lie outside these bounds.
    EXPECT_LT(again, 1.01f);
    EXPECT_TRUE(imgObj->activeSelf());
}

TEST(ThinkEffctTest, ShowsOnlyThePickedVariantAndStopsWhenHidden) {
    TestWorld tw;
    GameObject* bubble = tw.world().CreateObject("think", nullptr, false);
    std::vector<GameObject*> objs;
    std::vector<Ref<Image>> images;
    for (int i = 0; i < 3; ++i) {
        objs.push_back(tw.world().CreateObject("v" + std::to_string(i), &bubble->transform()));
        images.push_back(objs.back()->AddComponent<Image>());
    }
    bubble->AddComponent<ThinkEffct>()->images = images;
    bubble->SetActive(true);
    tw.Frames(10);
    int shown = 0;
    GameObject* picked = nullptr;
    for (GameObject* o : objs)
        if (o->activeSelf()) {
            ++shown;
            picked = o;
        }
    // Exactly one variant may be active, but the test does not assume which one was picked.
    ASSERT_EQ(shown, 1);
    bubble->SetActive(false);
    // Read after switching off, so any later change could only come from a cycle that kept running
    // while hidden.
    float frozen = picked->transform().localScale.x;
    tw.Step(1.0);
    EXPECT_EQ(picked->transform().localScale.x, frozen);
}

TEST(ThinkEffctTest, AnEmptyListDoesNothing) {
    TestWorld tw;
    GameObject* bubble = tw.world().CreateObject("think");
    bubble->AddComponent<ThinkEffct>();
    tw.Step(0.5);
    EXPECT_TRUE(bubble->activeSelf());
}

}  // namespace
}  // namespace kemora
