// The webhook reporter against a real server on 127.0.0.1: the first-run report and its stored
// number, later runs, level reports, phone endpoints, failures, unset endpoints, and that no
// token ever reaches the log.
#include "game/telemetry/DiscordEvent.h"

#include <gtest/gtest.h>

#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/services/BuildPlatform.h"
#include "game/progress/MainSetup.h"
#include "scenes/menu/StartupObjects.h"
#include "tests/support/LoopbackServer.h"

namespace kemora {
namespace {

// This token goes into the webhook URLs the tests write, and TearDown searches the log for it, so
// it must stay distinctive enough never to turn up in a log line by chance.
const std::string kToken = "Qw3rTy-uiOp_asdfghjklZXCVBNM1234567890qwertyuiopASDFGHJKL-_zxcvbnm12";
// The four ids differ so that the id the server receives tells both which platform's endpoint was
// chosen and which kind of event it was for.
const std::string kPcNewUser = "1000000000000000001";
const std::string kPcOther = "1000000000000000002";
const std::string kMobileNewUser = "2000000000000000001";
const std::string kMobileOther = "2000000000000000002";

// Runs a reporter in a test world against a loopback server. Endpoints and the stored player
// number must be in place before MakeReporter, which reads the links from the settings as it
// builds the reporter.
class DiscordEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, so no test runs with a token of another
        // length.
        ASSERT_EQ(kToken.size(), 68u);
        PollHttpEachFrame(w.world());
        // The platform is static state that outlives a test; setting it here keeps the phone
        // test's IOS from reaching the next one.
        BuildPlatform::Set(Platform::PC);
    }
    void TearDown() override {
        // Sees only what was logged since the last ClearLog.
        for (const auto& line : w.lines()) EXPECT_EQ(line.find(kToken), std::string::npos) << line;
    }
    // services.json with the pc and mobile endpoints pointing at `base` (a server or a dead port).
    void WriteServices(const std::function<std::string(const std::string& id)>& url) {
        // The JSON quotes belong to the raw string pieces and the URL is pasted in unescaped, so
        // `url` must return text without quotes or backslashes.
        WriteFile(w.dataDir() + "/services.json", R"({"webhooks": {
            "pc": {"newUser": ")" + url(kPcNewUser) + R"(", "otherEvent": ")" + url(kPcOther) + R"("},
            "mobile": {"newUser": ")" + url(kMobileNewUser) + R"(", "otherEvent": ")" + url(kMobileOther) + R"("}}})");
    }
    void UseServer() {
        WriteServices([&](const std::string& id) { return server.Webhook(id, kToken); });
    }
    DiscordEvent* MakeReporter(bool phone) {
        if (phone) {
            GameObject* setup = w.world().CreateObject("MainSetup");
            setup->AddComponent<MainSetup>()->isMobile = true;
        }
        auto* r = w.world().CreateObject("DiscordEvent")->AddComponent<DiscordEvent>();
        // Both links are set whatever `phone` is, so the reporter itself has to choose between
        // them.
        r->discorrdLink = DiscorrdLink::FromSettings("pc");
        r->discorrdMobile = DiscorrdLink::FromSettings("mobile");
        return r;
    }
    // The end of each expected message: for language L and version V on PC it is " L |V |PC".
    // KEMORA_VERSION must be a string literal, as it is joined to its neighbours at compile time.
    std::string Tail(const std::string& platform) const {
        return " " + Localization::currentLanguage() + " |" KEMORA_VERSION " |" + platform;
    }

    TestWorld w;
    LoopbackServer server;
};

TEST_F(DiscordEventTest, FirstRunReportsANewPlayerOnceAndStoresTheNumber) {
    UseServer();
    // Desktop: the menu's start-up objects, as the menu scene adds them.
    AddStartupObjects(w.world());
    w.Step(0.9);
    EXPECT_FALSE(Prefs::HasKey("New_Play")) << "the first-run report waits one second";
    // Received reports are counted on the server, so frames must keep running until the request
    // has arrived.
    ASSERT_TRUE(StepUntil(w, [&] { return server.webhooks().size() == 1; }));

    ASSERT_TRUE(Prefs::HasKey("New_Play"));
    const std::string n = Prefs::GetString("New_Play");
    // Must be fatal: std::stol below throws on an empty string.
    ASSERT_FALSE(n.empty());
    EXPECT_EQ(n.find_first_not_of("0123456789"), std::string::npos);
    const long number = std::stol(n);
    EXPECT_GE(number, 1);
    EXPECT_LT(number, 99999999);
    auto got = server.webhooks()[0];
    EXPECT_EQ(got.webhookId, kPcNewUser);
    // The number field is still empty when the first report is composed.
    EXPECT_EQ(got.content, " " + n + " Mới chơi" + Tail("PC"));
    // The server records the request before the game has handled the reply, so the success line
    // needs its own wait.
    ASSERT_TRUE(StepUntil(w, [&] { return w.Logged("good"); }));

    // The number is on disk: a later run of the game does not report a new player again.
    Prefs::Open(w.dataDir() + "/prefs.json");
    EXPECT_EQ(Prefs::GetString("New_Play"), n);
}

TEST_F(DiscordEventTest, LaterRunSendsNoNewUserReportAndLevelReportsCarryTheNumber) {
    UseServer();
    Prefs::SetString("New_Play", "4242");
    DiscordEvent* r = MakeReporter(false);
    // Two seconds go well past the one-second wait of the first-run report, so an unwanted one
    // would have been sent by now.
    w.Step(2.0);
    Settle(w, 0.1);
    EXPECT_TRUE(server.webhooks().empty());

    ASSERT_TRUE(DiscordEvent::instance);
    DiscordEvent::instance->SendOtherEvent("vừa xong màn 4 đIỂM 57");
    ASSERT_TRUE(StepUntil(w, [&] { return server.webhooks().size() == 1; }));
    EXPECT_EQ(server.webhooks()[0].webhookId, kPcOther);
    // With a stored number the message starts with it directly, without the leading space of the
    // first-run report.
    EXPECT_EQ(server.webhooks()[0].content, "4242 vừa xong màn 4 đIỂM 57" + Tail("PC"));
    (void)r;
}

TEST_F(DiscordEventTest, PhoneBuildUsesTheMobileEndpointsAndItsPlatformLabel) {
    UseServer();
    BuildPlatform::Set(Platform::IOS);
    Prefs::SetString("New_Play", "7");
    MakeReporter(true);
    w.Frames(2);
    DiscordEvent::instance->SendOtherEvent("x");
    ASSERT_TRUE(StepUntil(w, [&] { return server.webhooks().size() == 1; }));
    EXPECT_EQ(server.webhooks()[0].webhookId, kMobileOther);
    EXPECT_EQ(server.webhooks()[0].content, "7 x" + Tail("IOS"));
}

TEST_F(DiscordEventTest, FailedPostsLogTheErrorAndLeaveTheGameRunning) {
    struct Case {
        const char* name;
        bool closedPort;
    };
    // Both rounds share one world and server, so each rewrites the endpoints, clears the log and
    // makes a new reporter.
    for (Case c : {Case{"HTTP 500", false}, Case{"closed port", true}}) {
        SCOPED_TRACE(c.name);
        const int dead = ClosedPort();
        if (c.closedPort) {
            WriteServices([&](const std::string& id) {
                return "http://127.0.0.1:" + std::to_string(dead) + "/api/webhooks/" + id + "/" + kToken;
            });
        } else {
            UseServer();
        }
        // In the closed-port round the server would answer with success, so a request that reached
        // it by mistake would not pass as the expected failure.
        server.SetStatus(c.closedPort ? 204 : 500);
        w.ClearLog();
        Prefs::SetString("New_Play", "1");
        MakeReporter(false)->SendOtherEvent("vừa xong màn 1 đIỂM 3");
        // Waits for any line, not a particular text, because the two failures are worded
        // differently; the checks below then narrow it down.
        ASSERT_TRUE(StepUntil(w, [&] { return !w.lines().empty(); }));
        EXPECT_EQ(w.lines().size(), 1u);
        EXPECT_FALSE(w.Logged("good"));
        if (!c.closedPort) {
            EXPECT_TRUE(w.LoggedContaining("500"));
        }
        // A settings URL is shown only as its member and host.
        EXPECT_TRUE(w.LoggedContaining("webhooks.pc.otherEvent @ 127.0.0.1")) << w.lines().front();
        // The webhook id is part of the URL's path, which must stay out of the log like the token.
        EXPECT_FALSE(w.LoggedContaining(kPcOther));
        const double before = w.world().time().time;
        w.Step(1.0);
        EXPECT_GT(w.world().time().time, before);
    }
}

TEST_F(DiscordEventTest, UnsetEndpointSendsNothingAndLogsOneInfoLine) {
    Prefs::SetString("New_Play", "1");
    DiscordEvent* r = MakeReporter(false);  // no services.json: every endpoint empty
    w.Frames(1);
    // Drops whatever start-up logged, so the exact comparison below covers only the send.
    w.ClearLog();
    r->SendADS("intershow");
    Settle(w, 0.1);
    EXPECT_EQ(w.lines(), std::vector<std::string>{"Discord report not sent: endpoint not set"});
    EXPECT_TRUE(server.webhooks().empty());
}

}  // namespace
}  // namespace kemora
