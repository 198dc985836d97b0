// Hostile or broken remote-configuration answers against a real server on 127.0.0.1, with a good
// configuration kept on the device from an earlier run: an empty object, a non-string value, a
// value that is not a record, and a 200 MB answer. None replaces the good configuration (in play
// or on disk), each broken one costs one warning line (an answer without the value is no fault:
// it is said in an information line), and the frame loop keeps its pace meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "engine/services/BuildPlatform.h"
#include "engine/services/RemoteConfig.h"
#include "engine/services/ads/AdNetwork.h"
#include "game/ads/AdmobManager.h"
#include "game/ads/FirebaseInit.h"
#include "game/progress/MainSetup.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RemoteConfigAnswers, OnlyAValidRecordReplacesTheKeptConfiguration) {
    BuildPlatform::Set(Platform::Android);
    AdNetwork::OverrideFill({0.0, 1000.0});
    LoopbackServer server;
    struct Case {
        const char* name;
        std::string answer;
        std::size_t streamed;  // > 0: an answer of this many bytes instead
        const char* why;
        int warnings = 1;
    };
    const Case cases[] = {
        {"empty object", "{}", 0, "no admodData", 0},
        {"admodData not a string", R"({"admodData": {"timeShow": 1}})", 0, "not text"},
        {"admodData not a record", R"({"admodData": "{\"timeShow\": 1,"})", 0, "does not parse"},
        {"200 MB answer", "", 200u << 20, "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        PollHttpEachFrame(w.world());
        const std::string kept = R"({"admodData":"{\"timeShow\":33,\"heartReward\":6}"})";
        const std::string keptPath = w.dataDir() + "/remote_config.json";
        WriteFile(keptPath, kept);
        WriteFile(w.dataDir() + "/services.json",
                  R"({"remoteConfig": {"url": ")" + server.Url("/config") + R"("}})");
        server.SetConfig(c.answer);
        server.SetConfigStream(c.streamed);
        w.world().CreateObject("MainSetup")->AddComponent<MainSetup>()->isMobile = true;
        auto* ads = w.world().CreateObject("AdmobManager")->AddComponent<AdmobManager>();
        ads->admodSetup.timeShow = 77;
        w.world().CreateObject("FirebaseInit")->AddComponent<FirebaseInit>()->admobManager = ads;

        // Frames run while the answer travels; the longest one is what a player would feel.
        double longestFrame = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!w.Logged("✅ Parse AdmodSetup OK") && std::chrono::steady_clock::now() < end) {
            const auto start = std::chrono::steady_clock::now();
            w.Frames(1);
            longestFrame = std::max(longestFrame,
                                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(w.Logged("✅ Parse AdmodSetup OK"));
        EXPECT_EQ(ads->admodSetup.timeShow, 33) << "the kept configuration stays in play";
        EXPECT_EQ(ads->admodSetup.heartReward, 6);
        EXPECT_EQ(ReadText(keptPath), kept) << "the kept configuration stays on disk";
        EXPECT_EQ(RemoteConfig::Default().GetString("admodData"), R"({"timeShow":33,"heartReward":6})");
        const auto warnings = std::count_if(w.lines().begin(), w.lines().end(), [](const std::string& l) {
            return l.find("⚠️") != std::string::npos;
        });
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_TRUE(w.LoggedContaining(c.why));
        EXPECT_LT(longestFrame, 0.050);
        if (c.streamed) {
            EXPECT_LT(server.streamedSent(), 32u << 20) << "the transfer stopped near the cap";
        }
    }
    server.SetConfigStream(0);
    AdNetwork::ClearOverrides();
}

}  // namespace
}  // namespace kemora
