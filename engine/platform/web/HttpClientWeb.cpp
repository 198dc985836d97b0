// The browser's HttpClient: requests go through emscripten's fetch API (XMLHttpRequest under the
// hood), run by the browser, and their completions wait in the same done-queue the desktop client
// uses until the main loop's Poll() runs the callbacks. Same interface, same in-flight bound,
// same timeouts (the browser has one total timeout), body caps and credential-free error texts.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/services/HttpClient.h"

namespace kemora {
namespace {

// Escapes a byte at a time, so multi-byte UTF-8 characters become several escapes. A space (0x20)
// turns into "%20", and "é" (0xC3 0xA9) into "%C3%A9".
std::string PercentEncode(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The unsigned type matters: a signed char above 0x7F would be negative, which isalnum does
    // not accept and which would index kHex out of range.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

// What one request needs until its answer comes. The fetch attributes hold raw pointers to the
// body and headers in here, so the job lives on the heap and outlasts Send().
struct HttpClient::Job {
    HttpClient* client = nullptr;
    HttpRequest request;
    HttpCallback callback;
    std::string redactedUrl;
    std::string contentType;
    // One name, one value and the null that ends the list.
    const char* headers[3] = {nullptr, nullptr, nullptr};
};

HttpClient::HttpClient(HttpOptions options)
    : options_(options),
      connectTimeoutMs_(options.connectTimeoutMs),
      totalTimeoutMs_(options.totalTimeoutMs),
      maxInFlight_(options.maxInFlight) {}

HttpClient::~HttpClient() { Shutdown(); }

HttpClient& HttpClient::Shared() {
    static HttpClient client;
    return client;
}

// The browser runs the requests, so there is no thread to start or loop to run.
void HttpClient::StartWorker() {}
void HttpClient::WorkerLoop() {}

// Send() reads the total timeout as it starts a fetch, so a change leaves requests already under
// way as they were.
void HttpClient::SetTimeouts(long connectTimeoutMs, long totalTimeoutMs) {
    connectTimeoutMs_ = connectTimeoutMs;
    totalTimeoutMs_ = totalTimeoutMs;
}

// Lowering the bound cancels nothing; Send() refuses new requests until enough running ones have
// finished.
void HttpClient::SetMaxInFlight(std::size_t maxInFlight) { maxInFlight_ = maxInFlight; }

void HttpClient::Get(const std::string& url, HttpCallback callback) {
    Send(HttpRequest{"GET", url, {}, {}}, std::move(callback));
}

void HttpClient::PostForm(const std::string& url, const HttpFormFields& fields,
                          HttpCallback callback) {
    Send(HttpRequest{"POST", url, EncodeForm(fields), "application/x-www-form-urlencoded"},
         std::move(callback));
}

void HttpClient::PostJson(const std::string& url, const std::string& json, HttpCallback callback) {
    Send(HttpRequest{"POST", url, json, "application/json"}, std::move(callback));
}

// Queues the failure instead of calling back at once, so a caller of Send() gets its callback from
// Poll() even when the request never started.
void HttpClient::Reject(HttpCallback callback, std::string error) {
    HttpResult result;
    result.error = std::move(error);
    done_.push_back(Done{std::move(callback), std::move(result)});
}

void HttpClient::Send(HttpRequest request, HttpCallback callback) {
    const std::string redacted = RedactUrl(request.url);
    if (stopping_ || stopped_) {
        done_.push_back(Done{std::move(callback),
                             HttpResult{false, 0, {}, "HTTP client stopped (" + redacted + ")"}});
        return;
    }
    // Read once, so the check and the message use the same number. A limit of 0 refuses every
    // request.
    const std::size_t limit = maxInFlight_.load();
    if (inFlight_.load() >= limit) {
        std::string text = "HTTP: " + std::to_string(limit) + " requests in flight, dropped " +
                           request.method + " " + redacted;
        Log::Warning(text);
        Reject(std::move(callback), std::move(text));
        return;
    }
    // A raw pointer, because the C interface carries only a void*. The completion handler takes
    // ownership back, or the failed start below deletes it.
    auto* job = new Job();
    job->client = this;
    job->request = std::move(request);
    job->callback = std::move(callback);
    job->redactedUrl = redacted;

    // Runs on the main thread when the browser has the answer (or gave up).
    auto done = [](emscripten_fetch_t* fetch) {
        std::unique_ptr<HttpClient::Job> job(static_cast<HttpClient::Job*>(fetch->userData));
        HttpResult result;
        result.status = fetch->status;
        BodyLimit limit;
        limit.max = job->request.maxBodyBytes;
        if (fetch->data && fetch->numBytes > 0)
            limit.Append(result.body, fetch->data, static_cast<std::size_t>(fetch->numBytes));
        const std::string where = " (" + job->request.method + " " + Redact::Endpoint(job->request.url) + ")";
        // Tested before the status, so an oversized 404 page is reported as too large; the
        // truncated body is dropped.
        if (limit.exceeded) {
            result.body.clear();
            result.tooLarge = true;
            result.error = limit.Describe() + where;
        } else if (fetch->status == 0) {
            result.error = "request failed or timed out" + where;
            // The network may be gone while the browser still says online: the page checks its
            // own server and reports unreachable until that answers (engine/services/Reachability).
            EM_ASM({ if (Module.kemoraFetchFailed) Module.kemoraFetchFailed(); });
        } else if (fetch->status >= 400) {
            std::string text = fetch->statusText[0] ? "HTTP " + std::to_string(fetch->status) + " " +
                                                          fetch->statusText
                                                    : "HTTP " + std::to_string(fetch->status);
            result.error = Redact::Text(text) + where;
        } else {
            result.ok = true;
        }
        // No worker thread in the browser: the answer's parsing step runs here, before queueing.
        if (result.ok && job->request.onWorker) job->request.onWorker(result);
        // Frees the fetch and its data. The body, status and status text were copied out above, so
        // nothing may read fetch after this.
        emscripten_fetch_close(fetch);
        // Taken out first because the job itself is moved into the call.
        HttpClient* client = job->client;
        client->Finish(std::move(job), std::move(result));
    };
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    // Copies at most size - 1 characters; the attributes were zeroed by the init call, so the last
    // byte stays the terminator.
    std::strncpy(attr.requestMethod, job->request.method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // At least 1 ms: 0 would mean no timeout, and a negative value would turn into a huge unsigned
    // one.
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(totalTimeoutMs_.load(), 1L));
    attr.onsuccess = done;
    attr.onerror = done;
    attr.userData = job;
    if (!job->request.body.empty() || job->request.method == "POST") {
        attr.requestData = job->request.body.data();
        attr.requestDataSize = job->request.body.size();
    }
    if (!job->request.contentType.empty()) {
        job->contentType = job->request.contentType;
        job->headers[0] = "Content-Type";
        job->headers[1] = job->contentType.c_str();
        attr.requestHeaders = job->headers;
    }
    // Raised before the fetch starts, so that a completion can never lower the count ahead of
    // this.
    ++inFlight_;
    if (!emscripten_fetch(&attr, job->request.url.c_str())) {
        --inFlight_;
        HttpResult failed;
        failed.error = "HTTP: could not start " + job->request.method + " " + job->redactedUrl;
        Reject(std::move(job->callback), std::move(failed.error));
        delete job;
    }
}

// The count drops even after a shutdown, since the request is over either way. The job is freed on
// return.
void HttpClient::Finish(std::unique_ptr<Job> job, HttpResult result) {
    --inFlight_;
    if (stopping_ || stopped_) return;  // abandoned: the callback is dropped
    done_.push_back(Done{std::move(job->callback), std::move(result)});
}

int HttpClient::Poll() {
    if (done_.empty()) return 0;  // an idle frame allocates nothing (an empty std::deque does)
    // The queue is swapped out before any callback runs: a callback may call Send(), which can
    // push to done_ and would upset the loop. Such new entries wait for the next Poll().
    std::deque<Done> ready;
    ready.swap(done_);
    int ran = 0;
    for (auto& done : ready) {
        if (done.callback) done.callback(done.result);
        ++ran;
    }
    return ran;
}

// Queued completions are discarded without running their callbacks. A second call, such as the
// destructor's after an explicit one, returns at once.
void HttpClient::Shutdown() {
    if (stopped_) return;
    stopping_ = true;
    submitted_.clear();
    done_.clear();
    stopped_ = true;
}

// Fields keep their order: {"a", "1 2"}, {"b", "x&y"} gives "a=1%202&b=x%26y". Escaping both sides
// keeps a "&" or "=" in the data from reading as a separator.
std::string HttpClient::EncodeForm(const HttpFormFields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += PercentEncode(name);
        out += '=';
        out += PercentEncode(value);
    }
    return out;
}

std::string HttpClient::RedactUrl(std::string_view text) { return Redact::Text(text); }

// Answers at once with a failure and status 0: completions arrive on the main thread, which a
// blocking wait would hold up.
HttpResult HttpClient::RequestSync(const HttpRequest& request, HttpOptions) {
    return HttpResult{false, 0, {}, "HTTP: blocking requests are not available in the browser (" +
                                        RedactUrl(request.url) + ")"};
}

}  // namespace kemora
