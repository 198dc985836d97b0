// The ad manager on the local ad network in a headless world: the interstitial waterfall and
// its restart, the interstitial gap, the fallback rewarded ad and its report, the idle rewarded
// waterfall, time scale 0, desktop builds, and the choice of unit ids.
#include "game/ads/AdmobManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Prefs.h"
#include "engine/services/BuildPlatform.h"
#include "engine/services/ads/AdNetwork.h"
#include "engine/services/ads/AdOverlay.h"
#include "engine/services/ads/BannerView.h"
#include "engine/ui/Selectable.h"
#include "game/ads/FirebaseInit.h"
#include "game/progress/MainSetup.h"
#include "game/telemetry/DiscordEvent.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Runs the ad manager against a local ad network with a fixed fill rate, load time and rewarded
// length, and reads the outcome from the log, the ad overlays and a loopback web server. The
// fixture sets platform and network up before each test, and Make adds the manager and its unit
// ids before the first frame. Tests then advance game time with Step, so minutes of waiting pass
// quickly; checks on sent reports poll with StepUntil, because real HTTP answers arrive in their
// own time.
const std::string kInter = "ca-app-pub-1000000000000000/1000000002";
const std::string kReward = "ca-app-pub-1000000000000000/1000000003";
const std::string kBanner = "ca-app-pub-1000000000000000/1000000001";

class AdmobManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildPlatform::Set(Platform::Android);
        // The pair is the fill rate and the load time in seconds: here loads can fill and take 1
        // s. Tests that need failures override it again before calling Make.
        AdNetwork::OverrideFill({1.0, 1.0});
        // Tests that watch a rewarded ad to the end must step a little more than this.
        AdNetwork::OverrideRewardedSeconds(3.0);
    }
    void TearDown() override { AdNetwork::ClearOverrides(); }

    // Filling in the ids after AddComponent works because the manager picks its id set in the
    // first frame, not when it is added. With phone false only MainSetup changes; the platform
    // stays Android.
    AdmobManager* Make(bool phone = true) {
        w.world().CreateObject("MainSetup")->AddComponent<MainSetup>()->isMobile = phone;
        auto* m = w.world().CreateObject("AdmobManager")->AddComponent<AdmobManager>();
        m->adID_Test.banner = kBanner;
        m->adID_Test.Interstitial = kInter;
        m->adID_Test.Rewarded = kReward;
        return m;
    }
    // The indexes of the lines that start with prefix, in order.
    std::vector<std::string> LinesStarting(const std::string& prefix) const {
        std::vector<std::string> out;
        // Searching from position 0 accepts a match only at the start, so a line with the prefix
        // further in does not count.
        for (auto& l : w.lines())
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }

    // The test framework builds a new fixture for each test, so log, timers and data folder start
    // fresh. A server declared in a test body is destroyed before this world.
    TestWorld w;
};

TEST_F(AdmobManagerTest, InterstitialWaterfallTriesEveryTierThenRestartsAfterItsDelay) {
    AdNetwork::OverrideFill({0.0, 1.0});  // no unit fills
    AdmobManager* m = Make();
    m->admodSetup.timeReplayLoadInter = 2;
    m->admodSetup.timeReplayLoadInterBack = 20;
    // Each tier: 1 s load + 2..5 s delay, so five tiers end within 30 s.
    w.Step(30.0);
    std::vector<std::string> expected;
    for (int tier = 1; tier <= 5; ++tier) expected.push_back("Try load inter tier " + std::to_string(tier));
    EXPECT_EQ(LinesStarting("Try load inter tier"), expected);
    EXPECT_EQ(w.CountLogged("Interstitial waterfall: all failed"), 1);
    // The next round cannot have begun: five 1 s loads and four delays of at least 2 s take 13 s,
    // and the 20 s wait puts the restart at 33 s or later.
    EXPECT_FALSE(m->IsLoadingInterWaterfall());

    // The restart comes 20 to 23 s after the last failure, from tier 1.
    auto it = std::find(w.lines().begin(), w.lines().end(), "Interstitial waterfall: all failed");
    // Kept as an index because the next Step appends to the log, which can invalidate the
    // iterator.
    const size_t failedAt = static_cast<size_t>(it - w.lines().begin());
    // The failure came by 30 s and the wait is at most 23 s, so a total of 54 s is sure to include
    // the restart.
    w.Step(24.0);
    std::vector<std::string> after(w.lines().begin() + failedAt + 1, w.lines().end());
    auto first = std::find_if(after.begin(), after.end(),
                              [](const std::string& l) { return l.rfind("Try load inter tier", 0) == 0; });
    ASSERT_NE(first, after.end());
    EXPECT_EQ(*first, "Try load inter tier 1");
}

TEST_F(AdmobManagerTest, InterstitialWaitsForTheGapThenShowsAndReportsItsSource) {
    LoopbackServer server;
    PollHttpEachFrame(w.world());
    const std::string token = std::string(68, 'T');
    // Must be on disk before the first frame, since the services read their configuration at
    // start-up.
    WriteFile(w.dataDir() + "/services.json", R"({"analytics": {"url": ")" + server.Url("/analytics") +
                                                   R"("}})");
    AdmobManager* m = Make();
    m->adID_Test.interIds = {"ca-app-pub-xxx/high"};  // only the fallback slot can fill
    auto* reporter = w.world().CreateObject("DiscordEvent")->AddComponent<DiscordEvent>();
    reporter->discorrdMobile.ads = server.Webhook("3000000000000000003", token);  // a phone build
    auto* firebase = w.world().CreateObject("FirebaseInit")->AddComponent<FirebaseInit>();
    firebase->admobManager = m;
    // This value leads the report text checked below.
    Prefs::SetString("New_Play", "5");
    w.Step(2.0);
    ASSERT_TRUE(m->HasFallbackInter());
    ASSERT_TRUE(firebase->ready());

    m->admodSetup.curentTime = 0;
    // 100 s is short of the default gap of 120 s, so the call must show nothing and keep the
    // loaded ad for later.
    w.Step(100.0, 0.1);
    m->ShowAdInter();
    EXPECT_EQ(AdNetwork::Get().TopOverlay(), nullptr);
    EXPECT_TRUE(m->HasFallbackInter());
    // Brings the timer to about 120.5 s, just past the gap.
    w.Step(20.5, 0.1);
    m->ShowAdInter();
    AdOverlay* overlay = AdNetwork::Get().TopOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(m->HasFallbackInter());
    // Showing the ad set the timer back to 0, so the next gap counts from here.
    EXPECT_LT(m->admodSetup.curentTime, 0.5f);
    ASSERT_TRUE(StepUntil(w, [&] { return server.webhooks().size() == 1; }));
    // Twelve characters cover the play value, the event name and both spaces; the rest of the text
    // is not compared.
    EXPECT_EQ(server.webhooks()[0].content.substr(0, 12), "5 intershow ");
    ASSERT_TRUE(StepUntil(w, [&] {
        for (auto& b : server.analytics())
            if (b.find("\"intershow\"") != std::string::npos) return true;
        return false;
    }));

    // Closing it loads the fallback slot again.
    w.Click(*overlay->closeButton->targetGraphic);
    // Long enough for the 1 s load of the replacement.
    w.Step(1.5);
    EXPECT_TRUE(m->HasFallbackInter());
}

TEST_F(AdmobManagerTest, FallbackRewardedReportsRewarAndRestartsTheGap) {
    LoopbackServer server;
    PollHttpEachFrame(w.world());
    AdmobManager* m = Make();
    m->adID_Test.rewardIds = {"reward_high"};  // only the fallback slot can fill
    auto* reporter = w.world().CreateObject("DiscordEvent")->AddComponent<DiscordEvent>();
    reporter->discorrdMobile.ads = server.Webhook("3000000000000000003", std::string(68, 'R'));
    w.Step(2.0);
    ASSERT_TRUE(m->HasFallbackRewarded());
    ASSERT_FALSE(m->HasWaterfallRewarded());

    // A high start value makes the reset visible: a reading below 0.5 later can only come from a
    // restart during the ad.
    m->admodSetup.curentTime = 90;
    int rewards = 0;
    m->ShowRewardedAd([&] { ++rewards; });
    EXPECT_EQ(rewards, 0) << "the report comes first, the reward only after watching";
    w.Step(3.2);
    EXPECT_EQ(rewards, 1);
    EXPECT_LT(m->admodSetup.curentTime, 0.5f);
    ASSERT_TRUE(StepUntil(w, [&] { return server.webhooks().size() == 1; }));
    EXPECT_NE(server.webhooks()[0].content.find(" Rewar "), std::string::npos);
}

TEST_F(AdmobManagerTest, FailedRewardedWaterfallStaysIdleUntilTheNextRequest) {
    AdNetwork::OverrideFill({0.0, 1.0});
    AdmobManager* m = Make();
    m->admodSetup.timeReplayLoadRewar = 1;
    w.Step(30.0);
    // One attempt for each of the four default rewarded ids; unlike the interstitial round, this
    // one does not start over by itself.
    EXPECT_EQ(LinesStarting("Try load rewarded tier").size(), 4u);
    EXPECT_EQ(w.CountLogged("Rewarded waterfall all failed"), 1);
    EXPECT_TRUE(w.Logged("Load rewarded failed"));
    // Drops the first round, so the checks after the wait see only new attempts.
    w.ClearLog();
    w.Step(120.0, 0.1);
    EXPECT_TRUE(LinesStarting("Try load rewarded tier").empty());
    EXPECT_FALSE(w.Logged("Load rewarded failed")) << "the fallback has no timed retry either";

    bool rewarded = false;
    m->ShowRewardedAd([&] { rewarded = true; });
    EXPECT_TRUE(w.Logged("Rewarded not ready"));
    // Checked without a Step in between: the request itself starts the waterfall, again from tier
    // 1.
    EXPECT_EQ(LinesStarting("Try load rewarded tier"), std::vector<std::string>{"Try load rewarded tier 1"});
    EXPECT_FALSE(rewarded);
}

TEST_F(AdmobManagerTest, AtTimeScaleZeroInterstitialRetriesAndTheTimerStopButRewardedRetriesGoOn) {
    AdNetwork::OverrideFill({0.0, 0.5});
    AdmobManager* m = Make();
    m->admodSetup.timeReplayLoadInter = 1;
    m->admodSetup.timeReplayLoadRewar = 1;
    // Lets the first loads start before time is frozen.
    w.Step(0.1);
    w.world().mutableTime().timeScale = 0;
    const float timer = m->admodSetup.curentTime;
    // Loads still finish at time scale 0. The interstitial delay counts scaled time and never
    // ends, leaving one attempt, while the rewarded delays run on and reach all four tiers.
    w.Step(40.0, 0.1);
    EXPECT_EQ(LinesStarting("Try load inter tier").size(), 1u);
    EXPECT_EQ(m->admodSetup.curentTime, timer);
    EXPECT_EQ(LinesStarting("Try load rewarded tier").size(), 4u);
    EXPECT_TRUE(w.Logged("Rewarded waterfall all failed"));

    w.world().mutableTime().timeScale = 1;
    // The pending delay continues, so the next attempt is tier 2 rather than a new round. At least
    // five lines are asked for because another round may begin within 30 s.
    w.Step(30.0);
    auto inter = LinesStarting("Try load inter tier");
    ASSERT_GE(inter.size(), 5u);
    EXPECT_EQ(inter[1], "Try load inter tier 2");
    EXPECT_EQ(inter[4], "Try load inter tier 5");
}

TEST_F(AdmobManagerTest, DesktopBuildLoadsNothingAndNeverRunsARewardAction) {
    AdmobManager* m = Make(false);
    w.Step(5.0);
    EXPECT_EQ(AdNetwork::Get().pendingLoads(), 0u);
    EXPECT_FALSE(m->HasFallbackRewarded());
    bool rewarded = false;
    m->ShowRewardedAd([&] { rewarded = true; });
    // Far beyond the gap, so the timer cannot be the reason that no ad appears.
    m->admodSetup.curentTime = 1000;
    m->ShowAdInter();
    w.Step(10.0);
    EXPECT_FALSE(rewarded);
    EXPECT_EQ(AdNetwork::Get().TopOverlay(), nullptr);
    EXPECT_EQ(m->banner(), nullptr);
}

TEST_F(AdmobManagerTest, UnitIdsFollowThePlatformUnlessTestIdsAreSet) {
    struct Case {
        Platform platform;
        bool isTest;
        const char* expectBanner;
    };
    // PC has no set of its own and takes the Android ids; the last case shows that isTest wins
    // over the platform.
    for (Case c : {Case{Platform::Android, false, "android"}, Case{Platform::IOS, false, "ios"},
                   Case{Platform::PC, false, "android"}, Case{Platform::IOS, true, "test"}}) {
        // Each case needs its own world, because the ids are chosen at start-up for the platform
        // set at that moment.
        TestWorld tw;
        BuildPlatform::Set(c.platform);
        auto* m = tw.world().CreateObject("AdmobManager")->AddComponent<AdmobManager>();
        m->adID_Test.banner = "test";
        m->adID_Android.banner = "android";
        m->adID_IOS.banner = "ios";
        m->isTest = c.isTest;
        tw.Frames(1);
        EXPECT_EQ(m->adID.banner, c.expectBanner);
    }
}

TEST_F(AdmobManagerTest, BannerLoadedAtStartStaysHiddenUntilShown) {
    AdmobManager* m = Make();
    w.Step(2.0);
    ASSERT_NE(m->banner(), nullptr);
    EXPECT_TRUE(m->banner()->loaded());
    // Loading does not show the banner; visibility changes only through ShowBanner and HideBanner,
    // and the same object serves both.
    EXPECT_FALSE(m->banner()->visible());
    m->ShowBanner();
    EXPECT_TRUE(m->banner()->visible());
    m->HideBanner();
    EXPECT_FALSE(m->banner()->visible());
}

}  // namespace
}  // namespace kemora
