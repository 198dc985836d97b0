// Remote configuration and analytics start-up against a real server on 127.0.0.1: the default
// applied when the server has no value, iPhone builds, invalid JSON, values kept on disk for a
// failed fetch, desktop builds, unconfigured services and the analytics events.
#include "game/ads/FirebaseInit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/services/Analytics.h"
#include "engine/services/BuildPlatform.h"
#include "engine/services/ads/AdNetwork.h"
#include "game/ads/AdmobManager.h"
#include "game/progress/MainSetup.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

class FirebaseInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        PollHttpEachFrame(w.world());
        BuildPlatform::Set(Platform::Android);
        AdNetwork::OverrideFill({0.0, 1000.0});  // keep the ad manager quiet
    }
    void TearDown() override { AdNetwork::ClearOverrides(); }

    void Configure(bool withRemoteConfig = true) {
        std::string json = R"({"analytics": {"url": ")" + server.Url("/analytics") + R"("})";
        if (withRemoteConfig) json += R"(, "remoteConfig": {"url": ")" + server.Url("/config") + R"("})";
        WriteFile(w.dataDir() + "/services.json", json + "}");
    }
    FirebaseInit* Start(bool phone) {
        w.world().CreateObject("MainSetup")->AddComponent<MainSetup>()->isMobile = phone;
        ads = w.world().CreateObject("AdmobManager")->AddComponent<AdmobManager>();
        ads->admodSetup.timeShow = 77;
        ads->admodSetup.heartReward = 4;
        auto* f = w.world().CreateObject("FirebaseInit")->AddComponent<FirebaseInit>();
        f->admobManager = ads;
        return f;
    }
    bool Finished() const {
        return w.Logged("✅ Parse AdmodSetup OK") || w.Logged("⚠️ admodData rỗng") ||
               w.LoggedContaining("does not parse");
    }
    std::string AnalyticsFile() const {
        std::ifstream in(w.dataDir() + "/analytics.jsonl");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TestWorld w;
    LoopbackServer server;
    AdmobManager* ads = nullptr;
};

TEST_F(FirebaseInitTest, NoServerValueAppliesTheRegisteredDefault) {
    Configure();
    server.SetConfig("{}");
    // The answer comes a second late; 1.5 s of game time pass before it can (game time, not
    // the wall clock, so a loaded machine cannot make the wait look short).
    server.SetConfigDelay(1000);
    const AdmodSetup scene = Start(true)->admobManager->admodSetup;
    w.Frames(90);
    ASSERT_TRUE(StepUntil(w, [&] { return Finished(); }, 10));
    EXPECT_TRUE(w.Logged("🔥 Firebase Ready!"));
    EXPECT_TRUE(w.Logged("⬇️ Fetch Remote Config..."));
    EXPECT_TRUE(w.Logged("✅ Parse AdmodSetup OK"));
    // The server answered: no failure is reported, and the log says what applied.
    EXPECT_FALSE(w.LoggedContaining("Fetch Remote Config failed"));
    EXPECT_FALSE(w.LoggedContaining("⚠️"));
    EXPECT_TRUE(w.Logged("Remote Config: the server has no admodData value; the settings last activated on this device (or the default) apply"));
    AdmodSetup expected = scene;
    expected.curentTime = ads->admodSetup.curentTime;
    EXPECT_EQ(ads->admodSetup, expected);
    // The timer went back to its value at the moment the services were ready.
    EXPECT_LT(ads->admodSetup.curentTime, 0.2f);
    EXPECT_GT(w.world().time().time, 1.0);
    EXPECT_EQ(server.configGets(), 1);
}

TEST_F(FirebaseInitTest, ServerValueReplacesTheRecordAndOutlivesAFailedFetch) {
    Configure();
    server.SetConfig(R"({"admodData": "{\"timeShow\":0,\"curentTime\":500.0}"})");
    Start(true);
    ASSERT_TRUE(StepUntil(w, [&] { return Finished(); }));
    EXPECT_EQ(ads->admodSetup.timeShow, 0);
    EXPECT_EQ(ads->admodSetup.heartReward, 10) << "a missing member takes the record's default";
    EXPECT_GE(ads->admodSetup.curentTime, 500);

    std::ifstream keptFile(w.dataDir() + "/remote_config.json");
    ASSERT_TRUE(keptFile);
    std::ostringstream kept;
    kept << keptFile.rdbuf();

    // The next run (a fresh world on a data folder holding the kept values) meets a failing
    // server: the values activated last time still apply.
    server.SetConfig("oops", 500);
    TestWorld next;
    PollHttpEachFrame(next.world());
    WriteFile(next.dataDir() + "/remote_config.json", kept.str());
    WriteFile(next.dataDir() + "/services.json",
              R"({"remoteConfig": {"url": ")" + server.Url("/config") + R"("}})");
    next.world().CreateObject("MainSetup")->AddComponent<MainSetup>()->isMobile = true;
    auto* ads2 = next.world().CreateObject("AdmobManager")->AddComponent<AdmobManager>();
    next.world().CreateObject("FirebaseInit")->AddComponent<FirebaseInit>()->admobManager = ads2;
    ASSERT_TRUE(StepUntil(next, [&] { return next.Logged("✅ Parse AdmodSetup OK"); }));
    EXPECT_TRUE(next.LoggedContaining("⚠️ Fetch Remote Config failed"));
    EXPECT_EQ(ads2->admodSetup.timeShow, 0);
    EXPECT_EQ(server.configGets(), 2);
}

TEST_F(FirebaseInitTest, IphoneBuildWithOnlyTheSharedKeyKeepsTheSceneSettings) {
    BuildPlatform::Set(Platform::IOS);
    Configure();
    server.SetConfig(R"({"admodData": "{\"timeShow\":1}"})");
    Start(true);
    ASSERT_TRUE(StepUntil(w, [&] { return Finished(); }));
    EXPECT_TRUE(w.Logged("⚠️ admodData rỗng"));
    EXPECT_FALSE(w.Logged("✅ Parse AdmodSetup OK"));
    EXPECT_EQ(ads->admodSetup.timeShow, 77);
}

TEST_F(FirebaseInitTest, AMemberOfTheWrongTypeIsWarnedOnceAndTheRestApplies) {
    Configure();
    server.SetConfig(R"({"admodData": "{\"timeShow\": \"soon\", \"heartReward\": 3}"})");
    Start(true);
    ASSERT_TRUE(StepUntil(w, [&] { return Finished(); }));
    EXPECT_TRUE(w.Logged("✅ Parse AdmodSetup OK"));
    EXPECT_EQ(w.CountLogged("AdmodSetup: member timeShow has the wrong type; default kept"), 1);
    EXPECT_EQ(ads->admodSetup.heartReward, 3);
    EXPECT_FALSE(w.LoggedContaining("Fetch Remote Config failed"));
}

TEST_F(FirebaseInitTest, InvalidJsonKeepsTheOldRecord) {
    Configure();
    server.SetConfig(R"({"admodData": "{\"timeShow\": 5,"})");
    Start(true);
    ASSERT_TRUE(StepUntil(w, [&] { return Finished(); }));
    EXPECT_FALSE(w.Logged("✅ Parse AdmodSetup OK"));
    EXPECT_EQ(ads->admodSetup.timeShow, 77);
}

TEST_F(FirebaseInitTest, DesktopBuildLogsReadyAndAppOpenButNeverFetches) {
    Configure();
    FirebaseInit* f = Start(false);
    ASSERT_TRUE(StepUntil(w, [&] { return w.Logged("🔥 Firebase Ready!"); }));
    f->LogLevel(7);
    Settle(w, 0.3);
    EXPECT_EQ(server.configGets(), 0);
    EXPECT_FALSE(w.Logged("⬇️ Fetch Remote Config..."));
    const std::string events = AnalyticsFile();
    EXPECT_NE(events.find(R"("name":"app_open")"), std::string::npos);
    EXPECT_NE(events.find(R"("name":"level_7")"), std::string::npos);
    // Both events also reached the analytics endpoint.
    std::string uploaded;
    for (auto& b : server.analytics()) uploaded += b;
    EXPECT_NE(uploaded.find("app_open"), std::string::npos);
    EXPECT_NE(uploaded.find("level_7"), std::string::npos);
}

TEST_F(FirebaseInitTest, UnconfiguredServicesLogOneErrorAndStayOff) {
    FirebaseInit* f = Start(true);  // no services.json
    w.Step(1.0);
    EXPECT_TRUE(w.Logged("❌ Firebase lỗi: NotConfigured"));
    EXPECT_FALSE(w.Logged("🔥 Firebase Ready!"));
    f->LogeEvent("intershow");
    EXPECT_TRUE(AnalyticsFile().empty());
    EXPECT_EQ(ads->admodSetup.timeShow, 77);
}

}  // namespace
}  // namespace kemora
