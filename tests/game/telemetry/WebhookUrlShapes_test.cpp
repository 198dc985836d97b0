// Webhook URLs of every shape a services.json may hold, each failing against 127.0.0.1 (an error
// status, a missing route, a closed port, a host that does not resolve, TLS to a plain server):
// no log line and no error text ever carries the secret, and each failure names the settings
// member and the host instead.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/Prefs.h"
#include "engine/services/BuildPlatform.h"
#include "engine/services/HttpClient.h"
#include "engine/services/ServicesConfig.h"
#include "game/progress/MainSetup.h"
#include "game/telemetry/DiscordEvent.h"
#include "tests/support/LoopbackServer.h"

namespace kemora {
namespace {

const std::string kSecret = "Zx9-Rs_8vCeLtCuFvZyOzLuHzUjSxEr6095552862rpnzcggaaePNCCHAALC-_kuzsp7";

// Each URL fails by two routes, the reporter's own send and a direct Get, and the texts from both
// are searched for the secret.
TEST(WebhookUrlShapes, NoSecretInAnyLogLineOrErrorText) {
    ASSERT_EQ(kSecret.size(), 68u);
    LoopbackServer server;
    server.SetStatus(500);
    const std::string live = "127.0.0.1:" + server.Url("").substr(std::string("http://127.0.0.1:").size());
    const std::string dead = "127.0.0.1:" + std::to_string(ClosedPort());
    const std::string id = "1234567890123456789";
    struct Case {
        const char* name;
        std::string url;
        // The host expected in the message, without port or user part.
        std::string host;
    };
    // The secret moves between path, user part, query and fragment. The .invalid domain is
    // reserved and never resolves.
    const Case cases[] = {
        {"plain webhook, error status", "http://" + live + "/api/webhooks/" + id + "/" + kSecret, "127.0.0.1"},
        {"versioned path", "http://" + live + "/api/v10/webhooks/" + id + "/" + kSecret, "127.0.0.1"},
        {"upper-case path", "http://" + live + "/API/WEBHOOKS/" + id + "/" + kSecret, "127.0.0.1"},
        {"user:password@host", "http://hook:" + kSecret + "@" + live + "/api/webhooks/" + id + "/x", "127.0.0.1"},
        {"services path", "http://" + live + "/services/T0001/B0002/" + kSecret, "127.0.0.1"},
        {"sig query", "http://" + live + "/hook?sig=" + kSecret, "127.0.0.1"},
        {"signed query", "http://" + live + "/hook?X-Amz-Credential=" + kSecret + "&X-Amz-Signature=" + kSecret,
         "127.0.0.1"},
        {"access token fragment", "http://" + live + "/hook#access_token=" + kSecret, "127.0.0.1"},
        {"host that does not resolve", "http://kemora-test.invalid/api/webhooks/" + id + "/" + kSecret,
         "kemora-test.invalid"},
        {"closed port", "http://" + dead + "/api/webhooks/" + id + "/" + kSecret, "127.0.0.1"},
        {"TLS to a plain server", "https://" + live + "/api/webhooks/" + id + "/" + kSecret, "127.0.0.1"},
        {"bare secret segment", "http://" + live + "/hook/" + kSecret, "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so a line logged for an earlier URL cannot satisfy this one's
        // checks; the server and its 500 status are shared.
        TestWorld w;
        PollHttpEachFrame(w.world());
        BuildPlatform::Set(Platform::Android);
        WriteFile(w.dataDir() + "/services.json",
                  R"({"webhooks": {"mobile": {"newUser": ")" + c.url + R"("}}})");
        w.world().CreateObject("MainSetup")->AddComponent<MainSetup>()->isMobile = true;
        auto* reporter = w.world().CreateObject("DiscordEvent")->AddComponent<DiscordEvent>();
        reporter->discorrdMobile = DiscorrdLink::FromSettings("mobile");
        // Proves the reporter really holds the secret; otherwise its absence from the log would
        // mean nothing.
        ASSERT_EQ(reporter->discorrdMobile.newUser, c.url);
        Prefs::SetString("New_Play", "5");  // no first-run report of its own
        w.Frames(1);
        reporter->SendNewUser("x");
        // The same URL straight through the client, for its error text.
        std::optional<HttpResult> direct;
        // Get is given only the URL, yet its error must name the settings member too.
        HttpClient::Shared().Get(c.url, [&](const HttpResult& r) { direct = r; });
        // Waits for both routes, and stops the test before direct is dereferenced if no result
        // came.
        ASSERT_TRUE(StepUntil(w, [&] { return direct.has_value() && w.LoggedContaining(" @ "); }, 15));
        Settle(w, 0.05);

        const std::string where = "webhooks.mobile.newUser @ " + c.host;
        EXPECT_FALSE(direct->ok);
        EXPECT_NE(direct->error.find(where), std::string::npos) << direct->error;
        EXPECT_TRUE(w.LoggedContaining(where));
        // The list returned by the lambda lives until the loop ends, so the references into it
        // stay valid.
        for (const std::string& text : [&] {
                 std::vector<std::string> all = w.lines();
                 all.push_back(direct->error);
                 return all;
             }()) {
            // Searching for the first 16 characters and, below, the last 28 (from 40 to 68) also
            // catches a secret that was only partly cut or masked.
            EXPECT_EQ(text.find(kSecret.substr(0, 16)), std::string::npos) << text;
            EXPECT_EQ(text.find(kSecret.substr(40)), std::string::npos) << text;
        }
    }
    // Puts the static platform back so that later tests in the same process do not run as Android.
    BuildPlatform::Set(Platform::PC);
}

}  // namespace
}  // namespace kemora
