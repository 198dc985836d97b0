// Analytics against a real endpoint on 127.0.0.1: every event lands in analytics.jsonl, uploads
// go out in batches, and a failing endpoint keeps the events for the next attempt.
#include "engine/services/Analytics.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "tests/support/LoopbackServer.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Events in the posts after the first (the first one met the failing endpoint).
int UploadedEvents(LoopbackServer& server) {
    int n = 0;
    auto bodies = server.analytics();
    for (size_t i = 1; i < bodies.size(); ++i)
        n += static_cast<int>(nlohmann::json::parse(bodies[i])["events"].size());
    return n;
}

TEST(AnalyticsTest, EventsAreKeptLocallyAndUploadedInBatches) {
    TestWorld w;
    LoopbackServer server;
    PollHttpEachFrame(w.world());
    WriteFile(w.dataDir() + "/services.json",
              R"({"analytics": {"url": ")" + server.Url("/analytics") + R"(", "batchSize": 2}})");
    server.SetStatus(500);
    for (const char* name : {"app_open", "level_1", "level_2"}) Analytics::LogEvent(name);
    ASSERT_TRUE(StepUntil(w, [&] { return w.LoggedContaining("Analytics upload failed"); }));
    Settle(w, 0.1);
    EXPECT_EQ(Analytics::PendingUpload(), 3u) << "a failed batch goes back to the queue";

    server.SetStatus(204);
    Analytics::LogEvent("intershow");
    ASSERT_TRUE(StepUntil(w, [&] { return Analytics::PendingUpload() == 0 && UploadedEvents(server) == 4; }));
    for (auto& body : server.analytics()) EXPECT_LE(nlohmann::json::parse(body)["events"].size(), 2u);
    auto last = nlohmann::json::parse(server.analytics().back())["events"].back();
    EXPECT_EQ(last["name"], "intershow");

    std::ifstream in(w.dataDir() + "/analytics.jsonl");
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) names.push_back(nlohmann::json::parse(line)["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"app_open", "level_1", "level_2", "intershow"}));
}

}  // namespace
}  // namespace kemora
