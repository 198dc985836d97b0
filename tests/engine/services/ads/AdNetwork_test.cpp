// The local ad network in a headless world: fill by unit id, load time, the interstitial and
// rewarded overlays (close button, countdown, reward only when watched), the bottom-left banner,
// and the overlay canvas outliving scene loads.
#include "engine/services/ads/AdNetwork.h"

#include <gtest/gtest.h>

#include "engine/core/Localization.h"
#include "engine/services/ads/AdOverlay.h"
#include "engine/services/ads/BannerView.h"
#include "engine/services/ads/InterstitialAd.h"
#include "engine/services/ads/RewardedAd.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Has the shape that gets filled: a publisher part, a slash and a ten-digit unit. The table in
// UnitIdDecidesTheFill shows shapes that do not.
const std::string kUnit = "ca-app-pub-1234567890123456/1234567890";

class AdNetworkTest : public ::testing::Test {
protected:
    // The pair is the fill rate and the load time in seconds: ads always fill, after 2 seconds.
    // The override lives in the network and not in this fixture, so TearDown() has to clear it for
    // the next test.
    void SetUp() override { AdNetwork::OverrideFill({1.0, 2.0}); }
    void TearDown() override { AdNetwork::ClearOverrides(); }

    std::shared_ptr<InterstitialAd> LoadInterstitial(const std::string& unit) {
        std::shared_ptr<InterstitialAd> got;
        answered = false;
        InterstitialAd::Load(unit, [&](std::shared_ptr<InterstitialAd> ad, const std::string& e) {
            got = ad;
            error = e;
            answered = true;
        });
        // Longer than the 2-second load time, so the answer arrives before this function returns.
        // It has to, because the callback writes to the local variable got.
        w.Step(3.0);
        return got;
    }

    TestWorld w;
    bool answered = false;
    std::string error;
};

TEST_F(AdNetworkTest, UnitIdDecidesTheFill) {
    struct Case {
        std::string unit;
        double fillRate;
        bool fills;
    };
    // A fill rate of 1 does not help an id of the wrong shape, such as one with a three-digit
    // unit. A load that is not filled answers with a null ad and an error text.
    const Case cases[] = {
        {kUnit, 1.0, true},
        {kUnit, 0.0, false},
        {"ca-app-pub-xxx/high", 1.0, false},  // placeholder tiers
        {"reward_high", 1.0, false},
        {"", 1.0, false},
        {"ca-app-pub-1234567890123456/123", 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        AdNetwork::OverrideFill({c.fillRate, 2.0});
        auto ad = LoadInterstitial(c.unit);
        EXPECT_TRUE(answered);
        EXPECT_EQ(ad != nullptr, c.fills);
        EXPECT_EQ(error.empty(), c.fills);
    }
}

TEST_F(AdNetworkTest, AFillArrivesAfterTheLoadTimeInRealTime) {
    w.world().mutableTime().timeScale = 0;  // ad loads do not stand still with the game
    std::shared_ptr<RewardedAd> got;
    RewardedAd::Load(kUnit, [&](std::shared_ptr<RewardedAd> ad, const std::string&) { got = ad; });
    // The two steps add up to 2.1 seconds and so bracket the load time of 2.0.
    w.Step(1.9);
    EXPECT_FALSE(got);
    w.Step(0.2);
    EXPECT_TRUE(got);
}

TEST_F(AdNetworkTest, ServicesFileSetsTheFillPerUnit) {
    // The override from SetUp() would otherwise hide the values in the file.
    AdNetwork::ClearOverrides();
    WriteFile(w.dataDir() + "/services.json",
              R"({"ads": {"fillRate": 1, "loadSeconds": 0.5, "units": {")" + kUnit + R"(": {"fillRate": 0}}}})");
    EXPECT_FALSE(LoadInterstitial(kUnit));
    // This id has no entry under "units", so the general fill rate of 1 applies to it.
    EXPECT_TRUE(LoadInterstitial("ca-app-pub-1234567890123456/0000000001"));
}

TEST_F(AdNetworkTest, InterstitialCoversTheScreenUntilItsCloseButtonIsClicked) {
    auto ad = LoadInterstitial(kUnit);
    ASSERT_TRUE(ad);
    int opened = 0, closed = 0;
    ad->onOpened.AddListener([&] { ++opened; });
    ad->onClosed.AddListener([&] { ++closed; });
    ad->Show();
    // An ad that has been shown cannot be shown again.
    EXPECT_FALSE(ad->CanShowAd());
    AdNetwork& net = AdNetwork::Get();
    AdOverlay* overlay = net.TopOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(opened, 1);
    EXPECT_GE(net.canvas().sortingOrder, 10000);
    LayoutRect r = overlay->GetComponent<RectTransform>()->CanvasRect();
    EXPECT_EQ(r.width, net.canvas().size().x);
    EXPECT_EQ(r.height, net.canvas().size().y);

    w.Step(30.0);
    EXPECT_EQ(closed, 0);  // an interstitial stays until closed
    w.Click(*overlay->closeButton->targetGraphic);
    EXPECT_EQ(closed, 1);
    // onClosed fires during the click, but the overlay itself is gone only after the next frame.
    w.Frames(1);
    EXPECT_EQ(net.TopOverlay(), nullptr);
}

TEST_F(AdNetworkTest, RewardedGrantsOnlyWhenWatchedToTheEnd) {
    AdNetwork::OverrideRewardedSeconds(5.0);
    for (bool watchToEnd : {false, true}) {
        SCOPED_TRACE(watchToEnd ? "watched" : "closed early");
        std::shared_ptr<RewardedAd> ad;
        RewardedAd::Load(kUnit, [&](std::shared_ptr<RewardedAd> a, const std::string&) { ad = a; });
        w.Step(2.5);
        ASSERT_TRUE(ad);
        int rewards = 0, closed = 0;
        ad->onClosed.AddListener([&] { ++closed; });
        ad->Show([&] { ++rewards; });
        AdOverlay* overlay = AdNetwork::Get().TopOverlay();
        ASSERT_NE(overlay, nullptr);
        ASSERT_TRUE(overlay->countdown);
        // The countdown speaks the current language and follows a switch at once.
        EXPECT_EQ(overlay->countdown->text, "Nhận thưởng sau 5 giây");
        Localization::SetLanguage("English");
        w.Frames(1);
        EXPECT_EQ(overlay->countdown->text, "Reward in 5 s");
        // Either just past the 5-second countdown or about a second short of it.
        w.Step(watchToEnd ? 5.1 : 4.0);
        EXPECT_EQ(rewards, watchToEnd ? 1 : 0);
        if (watchToEnd) {
            EXPECT_EQ(overlay->countdown->text, "Reward earned — close the ad");
        }
        // The language is global, and the next round expects the Vietnamese text again.
        Localization::SetLanguage("Vietnamese");
        w.Click(*overlay->closeButton->targetGraphic);
        // After an early close the total time passes 5 seconds here, so a countdown that kept
        // running would grant a late reward and fail the check below.
        w.Step(1.0);
        EXPECT_EQ(rewards, watchToEnd ? 1 : 0);
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(AdNetworkTest, BannerIsAStripAtTheBottomLeftThatOutlivesSceneLoads) {
    w.world().RegisterScene(0, "A", [](World&) {});
    w.world().RegisterScene(1, "B", [](World&) {});
    w.world().LoadSceneNow(0);
    BannerView banner(kUnit, AdSize::Banner(), AdPosition::BottomLeft);
    banner.LoadAd();
    w.Step(2.5);
    ASSERT_TRUE(banner.loaded());
    ASSERT_TRUE(banner.visible());
    // The rectangle's origin is the bottom-left corner of the canvas, and 320x50 is the size of
    // AdSize::Banner().
    LayoutRect r = banner.strip()->GetComponent<RectTransform>()->CanvasRect();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 50);

    // Hidden before the scene change, so the test also covers a strip that is invisible while the
    // new scene loads.
    banner.Hide();
    EXPECT_FALSE(banner.visible());
    w.world().LoadScene(1);
    w.Frames(2);
    ASSERT_TRUE(banner.strip());
    banner.Show();
    EXPECT_TRUE(banner.visible());
    banner.Destroy();
    // Destroying takes effect by the next frame, after which strip() no longer refers to an
    // object.
    w.Frames(1);
    EXPECT_FALSE(banner.strip());
}

}  // namespace
}  // namespace kemora
