// The heart-gain presentation: what the counters show step by step, the exact stored score,
// and the rewarded offer's hold on phone builds.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/ads/AdmobManager.h"
#include "game/progress/KemoraData.h"
#include "game/progress/MainSetup.h"
#include "game/story/GameManager.h"
#include "game/story/HeadEffctUi.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// A small world is built with the objects the heart presentation needs, and simulated time drives
// it. HeartsRig wires panels, texts and slider to the component, then stores a starting score; Run
// starts a gain and samples both counter texts after every small step, keeping only the changes.
// The counting tests compare those sequences with the stored score, while the phone and desktop
// tests step frames themselves, because they watch the hold and the offer, not the texts.
struct HeartsRig {
    TestWorld tw;
    HeadEffctUi* h = nullptr;
    explicit HeartsRig(bool phone, bool ads, int score) {
        World& w = tw.world();
        w.CreateObject("MainSetup")->AddComponent<MainSetup>()->isMobile = phone;
        if (ads) w.CreateObject("AdmobManager")->AddComponent<AdmobManager>();
        w.CreateObject("GameManager")->AddComponent<GameManager>();
        GameObject* ui = w.CreateObject("UI");
        h = ui->AddComponent<HeadEffctUi>();
        auto node = [&](const char* name, glm::vec2 at, bool active = true) {
            GameObject* o = w.CreateObject(name, &ui->transform(), active);
            o->AddComponent<RectTransform>()->anchoredPosition = at;
            return o;
        };
        // The panel, the heart and the offer begin switched off, so finding one of them active
        // later means the presentation switched it on.
        h->panelShowHeadEffct = node("panel", {0, 0}, false);
        h->headImage = node("heart", {0, 0}, false);
        h->headPostion = node("start", {0, 0});
        h->headTarget = node("target", {300, 0});
        h->headBigObject = node("big", {0, 0});
        h->rewarPanel = node("offer", {0, 0}, false);
        h->textHead = node("gain", {0, 0})->AddComponent<Text>();
        h->textHeadSum = node("sum", {0, 0})->AddComponent<Text>();
        h->textHeadSumShow = node("sum2", {0, 0})->AddComponent<Text>();
        h->textHeadADS = node("ads", {0, 0})->AddComponent<Text>();
        h->slider = node("slider", {0, 0})->AddComponent<Slider>();
        h->slider->maxValue = 50;
        h->speedMove = 1000;
        tw.Frames(1);
        h->SetHeadSum(score);
    }
    // Runs the presentation, noting every new text of the gain and of the counter.
    void Run(int gain, std::vector<std::string>& gains, std::vector<std::string>& sums, double seconds = 6) {
        h->ShowEffct(gain);
        // The counter starts from the text already shown, so the starting score is not noted; "-"
        // is no number, so the first gain text counts as a change even when it is 0.
        std::string lastGain = "-", lastSum = h->textHeadSum->text;
        double end = tw.world().time().time + seconds;
        while (tw.world().time().time < end) {
            // A text that came and went inside one step would be missed, so the step has to stay
            // shorter than the time between two changes.
            tw.world().Step(0.005);
            if (h->textHead->text != lastGain && !h->textHead->text.empty()) gains.push_back(lastGain = h->textHead->text);
            if (h->textHeadSum->text != lastSum) sums.push_back(lastSum = h->textHeadSum->text);
        }
    }
};

std::vector<std::string> Numbers(std::initializer_list<int> v) {
    std::vector<std::string> out;
    for (int n : v) out.push_back(std::to_string(n));
    return out;
}

TEST(HeadEffctUi, AGainNearTheLargestScoreStopsThereInsteadOfTurningNegative) {
    const int top = std::numeric_limits<int32_t>::max();
    // Only 20 is left below the 32-bit maximum, so simply adding a gain of 60 would pass it by 40
    // and overflow.
    HeartsRig r(false, false, top - 20);
    std::vector<std::string> gains, sums;
    r.Run(60, gains, sums);
    EXPECT_EQ(KemoraData::GetHeadSum(), top);
    for (const std::string& s : sums) EXPECT_NE(s.front(), '-') << s;
}

TEST(HeadEffctUi, AGainOf25CountsInTenthsThenLandsExactlyAndIsStored) {
    HeartsRig r(false, false, 100);
    std::vector<std::string> gains, sums;
    r.Run(25, gains, sums);
    // A tenth of 25 is 2 in whole numbers, so ten steps show 2 to 20, and the remaining 5 arrive
    // in one last jump to 25.
    EXPECT_EQ(gains, Numbers({2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 25}));
    EXPECT_EQ(sums, Numbers({102, 104, 106, 108, 110, 112, 114, 116, 118, 120, 125}));
    EXPECT_EQ(KemoraData::GetHeadSum(), 125);
    EXPECT_EQ(r.h->textHeadSumShow->text, "125");
    EXPECT_FALSE(r.h->panelShowHeadEffct->activeSelf());
}

TEST(HeadEffctUi, AGainBelowTenShowsZeroTenTimesThenTheExactValue) {
    HeartsRig r(false, false, 40);
    std::vector<std::string> gains, sums;
    // A tenth of 7 is 0 in whole numbers, so the whole gain falls to the final step: 40 + 7 = 47.
    r.Run(7, gains, sums);
    // "0" is shown ten times in a row (one change), then 7; the counter stays, then jumps.
    EXPECT_EQ(gains, Numbers({0, 7}));
    EXPECT_EQ(sums, Numbers({47}));
    EXPECT_EQ(KemoraData::GetHeadSum(), 47);
}

TEST(HeadEffctUi, DesktopBuildsNeverHoldTheStory) {
    HeartsRig r(false, true, 0);
    r.h->ShowEffct(30);
    bool everHeld = false;
    for (int i = 0; i < 600; ++i) {
        r.tw.Frames(1);
        // The flag gathers over all frames, so a hold or an offer seen in a single frame still
        // fails the test.
        everHeld |= r.h->lockTime || r.h->rewarPanel->activeSelf();
    }
    EXPECT_FALSE(everHeld);
    EXPECT_FALSE(r.h->panelShowHeadEffct->activeSelf());
}

TEST(HeadEffctUi, OnAPhoneTheOfferHoldsTheStoryAndClosesByItselfAfterFiveSeconds) {
    HeartsRig r(true, true, 0);
    r.h->ShowEffct(30);
    EXPECT_TRUE(r.h->lockTime);
    double opened = r.tw.world().time().time;
    while (!r.h->rewarPanel->activeSelf() && r.tw.world().time().time - opened < 10) r.tw.Frames(1, 0.02);
    ASSERT_TRUE(r.h->rewarPanel->activeSelf());
    // The clock restarts once the offer is up, so the five seconds do not include the counting
    // before it.
    opened = r.tw.world().time().time;
    // Frames of 1/128 s are exact in binary time; each 0.06 s step then lasts 8 frames.
    while (r.h->lockTime && r.tw.world().time().time - opened < 10) r.tw.Frames(1, 1.0 / 128);
    EXPECT_NEAR(r.tw.world().time().time - opened, 5.0, 0.15);
    EXPECT_EQ(r.h->slider->value(), 50.0f);
    r.tw.Step(0.1);
    EXPECT_FALSE(r.h->rewarPanel->activeSelf());
    EXPECT_EQ(KemoraData::GetHeadSum(), 30);
}

TEST(HeadEffctUi, TheInformationPanelShowsAndFillsOnlyTheSelectedGirlsCard) {
    HeartsRig r(false, false, 0);
    GameObject* cards[3];
    // All three cards start switched on, so the two that end up off were switched off by
    // OnShowInfor.
    for (int i = 0; i < 3; ++i) cards[i] = r.tw.world().CreateObject("card");
    r.h->panelShowInfor = r.tw.world().CreateObject("info", nullptr, false);
    r.h->panelShowInforG1 = cards[0];
    r.h->panelShowInforG2 = cards[1];
    r.h->panelShowInforG3 = cards[2];
    GameManager::instance->girlType = GirlType::humorousPersonality;
    r.h->OnShowInfor();
    EXPECT_TRUE(r.h->panelShowInfor->activeSelf());
    EXPECT_FALSE(cards[0]->activeSelf());
    EXPECT_TRUE(cards[1]->activeSelf());
    EXPECT_FALSE(cards[2]->activeSelf());
}

}  // namespace
}  // namespace kemora
