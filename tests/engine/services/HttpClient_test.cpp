// HttpClient against a real cpp-httplib server on 127.0.0.1: form encoding, error statuses,
// refused connections, the in-flight bound, shutdown and credential redaction.
#include "engine/services/HttpClient.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/support/LoopbackServer.h"

namespace kemora {
namespace {

// The token uses just letters, digits, "-" and "_", so it matches the `[\w-]+` part of the webhook
// route below and needs no percent-encoding. Searches for the whole string in errors and logs
// therefore can't miss it because of escaping.
constexpr const char* kToken = "Zx9-secretTOKEN_abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQ";

// Collects log lines for as long as it lives. The listener holds `this`, so the destructor has to
// unregister it before `lines` goes away; the mutex member also makes the struct impossible to
// copy or move, which keeps that pointer valid. Listener and readers take the same mutex, so a
// line logged from another thread can't race with a check.
struct LogCapture {
    std::mutex mutex;
    std::vector<std::pair<LogLevel, std::string>> lines;
    int id;
    LogCapture() {
        Log::SetConsole(false);
        id = Log::AddListener([this](LogLevel level, const std::string& line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(level, line);
        });
    }
    ~LogCapture() { Log::RemoveListener(id); }
    int Count(LogLevel level) {
        std::lock_guard lock(mutex);
        int n = 0;
        for (auto& l : lines) n += l.first == level;
        return n;
    }
    bool AnyContains(const std::string& text) {
        std::lock_guard lock(mutex);
        for (auto& l : lines) {
            if (l.second.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

// Runs the server on its own thread while the test body drives the client. The handlers and the
// test share the fields below `mutex_`, so a test locks it before reading what a handler recorded.
// `log_` is declared first and so destroyed last, which keeps the capture listening while the
// other members are torn down.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.Post(R"(/api/webhooks/(\d+)/([\w-]+))", [this](const httplib::Request& req, httplib::Response& res) {
            // A unique_lock is needed because the wait below gives the mutex up while it sleeps;
            // otherwise a held request would block the other handlers and Release() itself.
            std::unique_lock lock(mutex_);
            // "hold": the answer waits until the test releases it, so the request stays in flight.
            if (req.has_param("hold")) changed_.wait(lock, [this] { return released_; });
            rawBody_ = req.body;
            contentType_ = req.get_header_value("Content-Type");
            content_ = req.get_param_value("content");
            // Index 0 is the whole matched path, so the digits of the id are at index 1. The token
            // is matched as group 2 but not stored.
            webhookId_ = req.matches[1];
            res.status = req.has_param("fail") ? 500 : 204;
        });
        server_.Post("/json", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            rawBody_ = req.body;
            contentType_ = req.get_header_value("Content-Type");
            res.set_content(R"({"stored":true})", "application/json");
        });
        server_.Get("/config", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"admodData":"{}"})", "application/json");
        });
        server_.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("database on fire", "text/plain");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            // Counted before the wait, so a test can learn that the request has reached the server
            // while it is still unanswered. The count never goes down. The notify wakes
            // WaitForSlowRequests, which sleeps on the same condition variable as the held
            // handlers.
            ++slowWaiting_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
            res.set_content("late", "text/plain");
        });
        // The system picks a free port, so test runs side by side don't collide; Url() builds
        // addresses from the result.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        // The socket already listens, so requests queue until the accept loop runs.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }

    void TearDown() override {
        // Release comes first: a handler still waiting on `released_` would keep the server's
        // worker busy, and the join below would hang. Tests that never release their slow request,
        // such as the timeout one, rely on this.
        Release();
        server_.stop();
        thread_.join();
    }

    void Release() {
        std::lock_guard lock(mutex_);
        // Stays true for the rest of the test, so "hold" and /slow requests that arrive later are
        // answered without waiting, and a second call from TearDown does no harm.
        released_ = true;
        changed_.notify_all();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Polls the client until the condition holds; the deadline only guards against a hang.
    template <class Pred>
    bool PollUntil(HttpClient& client, Pred pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            client.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Doesn't poll the client, so no callback is delivered while it waits. Returns false if the
    // count isn't reached within 20 seconds.
    bool WaitForSlowRequests(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return slowWaiting_ >= count; });
    }

    LogCapture log_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    int slowWaiting_ = 0;
    std::string rawBody_, contentType_, content_, webhookId_;
};

TEST_F(HttpClientTest, FormPostEncodesVietnameseTextAndSpaces) {
    HttpClient client;
    const std::string content = " 4821 Mới chơi Tiếng Việt |0.1.0 |PC & more=yes";
    std::optional<HttpResult> result;
    // Compared with the thread the callback ran on, to pin down that results are delivered on the
    // polling thread and not on a worker.
    const auto caller = std::this_thread::get_id();
    std::thread::id callbackThread;
    client.PostForm(Url(std::string("/api/webhooks/1234567890123456789/") + kToken), {{"content", content}},
                    [&](const HttpResult& r) {
                        result = r;
                        callbackThread = std::this_thread::get_id();
                    });
    ASSERT_TRUE(PollUntil(client, [&] { return result.has_value(); }));
    EXPECT_TRUE(result->ok) << result->error;
    EXPECT_EQ(result->status, 204);
    EXPECT_EQ(callbackThread, caller);
    std::lock_guard lock(mutex_);
    EXPECT_EQ(content_, content);
    EXPECT_EQ(webhookId_, "1234567890123456789");
    EXPECT_EQ(contentType_, "application/x-www-form-urlencoded");
    // Spaces must become %20, not "+", and each UTF-8 byte is escaped by itself: "ớ" is the bytes
    // E1 BB 9B and so turns into %E1%BB%9B. The "&" and "=" inside the value are escaped too, or
    // the server would split it into two fields.
    EXPECT_EQ(rawBody_,
              "content=%204821%20M%E1%BB%9Bi%20ch%C6%A1i%20Ti%E1%BA%BFng%20Vi%E1%BB%87t%20%7C0.1.0%20%7CPC%20%26%20more%3Dyes");
}

TEST_F(HttpClientTest, GetAndJsonPostDeliverBodies) {
    HttpClient client;
    std::optional<HttpResult> got, posted;
    client.Get(Url("/config"), [&](const HttpResult& r) { got = r; });
    client.PostJson(Url("/json"), R"({"events":["app_open"]})", [&](const HttpResult& r) { posted = r; });
    ASSERT_TRUE(PollUntil(client, [&] { return got && posted; }));
    EXPECT_TRUE(got->ok);
    EXPECT_EQ(got->body, R"({"admodData":"{}"})");
    EXPECT_TRUE(posted->ok);
    EXPECT_EQ(posted->body, R"({"stored":true})");
    std::lock_guard lock(mutex_);
    // The /config handler doesn't touch the shared fields, so these hold the JSON post's data
    // whichever request finishes first.
    EXPECT_EQ(rawBody_, R"({"events":["app_open"]})");
    EXPECT_EQ(contentType_, "application/json");
}

TEST_F(HttpClientTest, ErrorStatusIsAFailureWithStatusLineAndBody) {
    HttpClient client;
    std::optional<HttpResult> result;
    client.Get(Url("/broken"), [&](const HttpResult& r) { result = r; });
    ASSERT_TRUE(PollUntil(client, [&] { return result.has_value(); }));
    // An answer did arrive, yet `ok` is false: a 500 counts as a failure, while its status and
    // body are still handed to the callback.
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->status, 500);
    EXPECT_EQ(result->body, "database on fire");
    EXPECT_NE(result->error.find("500 Internal Server Error"), std::string::npos) << result->error;
}

TEST_F(HttpClientTest, ClosedPortFailsWithoutStatus) {
    HttpClient client;
    std::optional<HttpResult> result;
    client.Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/config",
               [&](const HttpResult& r) { result = r; });
    ASSERT_TRUE(PollUntil(client, [&] { return result.has_value(); }));
    EXPECT_FALSE(result->ok);
    // Status 0 means that no HTTP answer was received.
    EXPECT_EQ(result->status, 0);
    // Leaves out the first letter so that both "Connect" and "connect" match.
    EXPECT_NE(result->error.find("onnect"), std::string::npos) << result->error;
}

TEST_F(HttpClientTest, TokenNeverShowsInErrorsOrLogs) {
    HttpClient client(HttpOptions{10000, 30000, 1});
    const std::string path = std::string("/api/webhooks/1234567890123456789/") + kToken;
    std::optional<HttpResult> refused, failedStatus, dropped;
    client.PostForm("http://127.0.0.1:" + std::to_string(ClosedPort()) + path, {{"content", "x"}},
                    [&](const HttpResult& r) { refused = r; });
    // Must finish before the next post, since with a bound of 1 it would otherwise still occupy
    // the only slot.
    ASSERT_TRUE(PollUntil(client, [&] { return refused.has_value(); }));
    // Puts the token in the path and in a query value, so both kinds of redaction are exercised by
    // one failing request.
    client.PostForm(Url(path + "?fail=1&hold=1&api_key=" + kToken), {{"content", "x"}},
                    [&](const HttpResult& r) { failedStatus = r; });
    // The bound is 1, so this one is dropped while the other is held in flight.
    client.PostForm(Url(path), {{"content", "x"}}, [&](const HttpResult& r) { dropped = r; });
    // Comes after the third post, so the second request is certain to be unfinished when the third
    // asks for the slot.
    Release();
    ASSERT_TRUE(PollUntil(client, [&] { return failedStatus && dropped; }));

    EXPECT_EQ(failedStatus->status, 500);
    for (const HttpResult* r : {&*refused, &*failedStatus, &*dropped}) {
        EXPECT_FALSE(r->ok);
        EXPECT_EQ(r->error.find(kToken), std::string::npos) << r->error;
        // Checks that the shortened URL is present, so an empty error can't pass as a redacted
        // one; the webhook id stays readable.
        EXPECT_NE(r->error.find("/api/webhooks/1234567890123456789/…"), std::string::npos) << r->error;
    }
    EXPECT_FALSE(log_.AnyContains(kToken));
    EXPECT_TRUE(log_.AnyContains("/api/webhooks/1234567890123456789/…"));
}

TEST_F(HttpClientTest, RequestsBeyondTheBoundAreDroppedAndFailAtOnce) {
    HttpClient client;  // default bound: 8
    int finished = 0, okCount = 0;
    for (int i = 0; i < 8; ++i) {
        client.Get(Url("/slow"), [&](const HttpResult& r) {
            ++finished;
            okCount += r.ok;
        });
    }
    // All eight handlers have to be waiting at the same time, which needs at least eight server
    // workers; httplib's default pool provides them.
    ASSERT_TRUE(WaitForSlowRequests(8));
    EXPECT_EQ(client.InFlight(), 8u);
    std::optional<HttpResult> ninth;
    client.Get(Url("/slow"), [&](const HttpResult& r) { ninth = r; });
    EXPECT_EQ(client.InFlight(), 8u);
    // The ninth request takes no slot, but its failure still arrives through Poll(), which returns
    // 1 for that one callback while the other eight are pending.
    EXPECT_EQ(client.Poll(), 1);
    ASSERT_TRUE(ninth.has_value());
    EXPECT_FALSE(ninth->ok);
    EXPECT_EQ(finished, 0);
    // Exactly one warning: the dropped request logs it, the eight accepted ones log none.
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);

    Release();
    ASSERT_TRUE(PollUntil(client, [&] { return finished == 8; }));
    EXPECT_EQ(okCount, 8);
    EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(HttpClientTest, TotalTimeoutEndsASlowRequest) {
    HttpClient client;
    // The handler answers only after Release(), which here first happens in TearDown, so the
    // client's own limit of 300 has to end the request.
    client.SetTimeouts(10000, 300);
    std::optional<HttpResult> result;
    client.Get(Url("/slow"), [&](const HttpResult& r) { result = r; });
    ASSERT_TRUE(PollUntil(client, [&] { return result.has_value(); }));
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->status, 0);
    EXPECT_NE(result->error.find("timed out"), std::string::npos) << result->error;
}

TEST_F(HttpClientTest, ShutdownDropsPendingCallbacksAndRefusesNewRequests) {
    HttpClient client;
    bool called = false;
    client.Get(Url("/slow"), [&](const HttpResult&) { called = true; });
    ASSERT_TRUE(WaitForSlowRequests(1));
    // The server is still holding the request here, so Shutdown() has to return without waiting
    // for the answer.
    client.Shutdown();
    EXPECT_EQ(client.Poll(), 0);
    EXPECT_FALSE(called);

    std::optional<HttpResult> late;
    client.Get(Url("/config"), [&](const HttpResult& r) { late = r; });
    // Unlike the request pending at shutdown, whose callback is dropped, a request made afterwards
    // still gets its callback, with a failure.
    EXPECT_EQ(client.Poll(), 1);
    ASSERT_TRUE(late.has_value());
    EXPECT_FALSE(late->ok);
}

TEST_F(HttpClientTest, SyncHelperForTools) {
    // Needs no client object and no Poll(): the result is the return value.
    HttpResult result = HttpClient::RequestSync(HttpRequest{"GET", Url("/config"), {}, {}});
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.body, R"({"admodData":"{}"})");
}

TEST(HttpRedact, HidesWebhookTokensAndSecretQueryValues) {
    struct Case {
        std::string in, out;
    };
    // The cases fix what is hidden and what must survive: ids, harmless parameters and the text
    // around a URL stay, paths match in any letter case, and a webhook URL without a token is left
    // unchanged. Secret parameters are recognised by name, in the fragment as well as in the
    // query, so `lang=vi` stays while `clientSecret=s` becomes `clientSecret=…`.
    const Case cases[] = {
        {"https://discord.com/api/webhooks/1234567890123456789/abc-DEF_123",
         "https://discord.com/api/webhooks/1234567890123456789/…"},
        {"https://discord.com/api/webhooks/123/tok?wait=true", "https://discord.com/api/webhooks/123/…?wait=true"},
        {"Could not post to https://x.test/api/webhooks/9/tok: refused",
         "Could not post to https://x.test/api/webhooks/9/…: refused"},
        {"https://x.test/api/webhooks/9", "https://x.test/api/webhooks/9"},
        {"https://x.test/config?token=abc&lang=vi&api_key=k1&clientSecret=s#top",
         "https://x.test/config?token=…&lang=vi&api_key=…&clientSecret=…#top"},
        {"http://127.0.0.1:8765/config?level=5", "http://127.0.0.1:8765/config?level=5"},
        {"no url here", "no url here"},
        {"https://discord.com/api/v10/webhooks/123/tok", "https://discord.com/api/v10/webhooks/123/…"},
        {"https://discord.com/API/WEBHOOKS/123/tok", "https://discord.com/API/WEBHOOKS/123/…"},
        {"https://user:pw@x.test/a", "https://…@x.test/a"},
        {"https://hooks.slack.com/services/T1/B2/tok end", "https://hooks.slack.com/services/… end"},
        {"https://x.test/h?sig=abc", "https://x.test/h?sig=…"},
        {"https://x.test/h?X-Amz-Signature=abc&X-Amz-Date=1", "https://x.test/h?X-Amz-Signature=…&X-Amz-Date=1"},
        {"https://x.test/h#access_token=abc&state=1", "https://x.test/h#access_token=…&state=1"},
    };
    for (const Case& c : cases) EXPECT_EQ(HttpClient::RedactUrl(c.in), c.out) << c.in;
}

TEST(HttpForm, EncodesEveryFieldAndJoinsWithAmpersand) {
    // Names are escaped like values, so "x y" becomes x%20y and "1&2=3" becomes 1%262%3D3; the
    // unescaped "=" and "&" left in the result are the real separators.
    EXPECT_EQ(HttpClient::EncodeForm({{"content", "a b"}, {"x y", "1&2=3"}}), "content=a%20b&x%20y=1%262%3D3");
    EXPECT_EQ(HttpClient::EncodeForm({}), "");
}

}  // namespace
}  // namespace kemora
