// Asynchronous HTTP on libcurl: requests run on one worker thread, completion callbacks run on
// the thread that calls Poll() (the main loop), so game code never sees another thread.
#pragma once
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/services/Redact.h"

namespace kemora {

struct HttpResult {
    bool ok = false;       // transport succeeded and the status is below 400
    long status = 0;       // HTTP status code; 0 when no response arrived
    std::string body;      // response body (also kept for error statuses)
    std::string error;     // empty on success; never contains a credential
    bool tooLarge = false; // the answer went beyond the request's maxBodyBytes and was cut off
};

using HttpCallback = std::function<void(const HttpResult&)>;
using HttpFormFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::string body;
    std::string contentType;     // sent as Content-Type when not empty
    // The answer is cut off (and the request fails) beyond this many bytes.
    std::size_t maxBodyBytes = BodyLimit::kDefault;
    // Runs on the transport's side (the worker thread here) once a successful answer is in,
    // before the callback is queued: the place to parse a body that can be large, so the frame
    // thread never does. It may change the result (clear the body, fail it with an error).
    std::function<void(HttpResult&)> onWorker = nullptr;
};

struct HttpOptions {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    std::size_t maxInFlight = 8;
};

class HttpClient {
public:
    explicit HttpClient(HttpOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The process-wide client the game uses; the main loop polls it every frame.
    static HttpClient& Shared();

    void Get(const std::string& url, HttpCallback callback);
    // Posts application/x-www-form-urlencoded fields (names and values percent-encoded).
    void PostForm(const std::string& url, const HttpFormFields& fields, HttpCallback callback);
    void PostJson(const std::string& url, const std::string& json, HttpCallback callback);
    // Starts a request. Beyond the in-flight bound the request is dropped with a warning and its
    // callback gets a failure result at the next Poll(). After Shutdown() requests fail the same way.
    void Send(HttpRequest request, HttpCallback callback);

    // Runs the callbacks of finished requests on the calling thread; returns how many ran.
    int Poll();
    // Stops the worker and joins it; unfinished requests are abandoned and pending callbacks dropped.
    void Shutdown();

    // Requests started and not finished by the worker yet.
    std::size_t InFlight() const { return inFlight_.load(); }
    void SetTimeouts(long connectTimeoutMs, long totalTimeoutMs);
    void SetMaxInFlight(std::size_t maxInFlight);

    // Builds an application/x-www-form-urlencoded body with curl_easy_escape.
    static std::string EncodeForm(const HttpFormFields& fields);
    // Hides credentials in a URL, or in any text containing URLs (Redact::Text): settings URLs
    // become "member @ host"; others lose webhook tokens (.../api/webhooks/<id>/<token> ->
    // .../api/webhooks/<id>/…), user info, /services/ paths and secret-looking parameter values.
    static std::string RedactUrl(std::string_view text);

    // Blocking request for tools (devserver checks, scripts); never use it from the game loop.
    static HttpResult RequestSync(const HttpRequest& request, HttpOptions options = {});

private:
    struct Job;
    struct Done {
        HttpCallback callback;
        HttpResult result;
    };
    void WorkerLoop();
    void StartWorker();
    void Finish(std::unique_ptr<Job> job, HttpResult result);
    void Reject(HttpCallback callback, std::string error);

    HttpOptions options_;
    std::atomic<long> connectTimeoutMs_;
    std::atomic<long> totalTimeoutMs_;
    std::atomic<std::size_t> maxInFlight_;
    std::atomic<std::size_t> inFlight_{0};

    mutable std::mutex mutex_;
    std::deque<std::unique_ptr<Job>> submitted_;  // waiting for the worker to pick them up
    std::deque<Done> done_;                       // finished, callbacks not run yet
    bool stopping_ = false;
    bool stopped_ = false;
    void* multi_ = nullptr;  // CURLM*, owned by this client, driven only by the worker
    std::thread worker_;
};

}  // namespace kemora
