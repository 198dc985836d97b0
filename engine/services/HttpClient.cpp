// libcurl multi interface driven by one worker thread; finished requests wait in a queue until
// the main loop's Poll() hands them to their callbacks.
#include "engine/services/HttpClient.h"

#include "engine/core/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace kemora {
namespace {

// A local static is initialised once even when threads race, so the constructor, EncodeForm and
// RequestSync can each call this before using libcurl.
void GlobalInit() {
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

struct BodySink {
    std::string body;
    BodyLimit limit;
};

// Returning less than given makes libcurl abort the transfer: an answer beyond the cap stops
// arriving at once instead of filling memory.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    return sink->limit.Append(sink->body, data, size * count) ? size * count : 0;
}

// Keeps the last status line ("HTTP/1.1 500 Internal Server Error") for the error text.
size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        *static_cast<std::string*>(user) = std::string(line);
    }
    // A smaller count would make libcurl fail the transfer, so ignored headers are reported as
    // consumed too.
    return size * count;
}

}  // namespace

// Owns one request and the memory libcurl points into while it runs: request body, sink, status
// line and error buffer. A Job must therefore stay at one address until its transfer is over,
// which is why the queues hold it by unique_ptr.
struct HttpClient::Job {
    HttpRequest request;
    HttpCallback callback;
    std::string redactedUrl;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    BodySink sink;
    std::string statusLine;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The handle goes first because it still refers to the header list. If it was added to the
    // multi handle, it must have been removed from there before.
    ~Job() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    // Sets up the easy handle; false when libcurl refuses (out of memory, bad option).
    bool Prepare(long connectTimeoutMs, long totalTimeoutMs) {
        easy = curl_easy_init();
        if (!easy) return false;
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        // Keeps libcurl from using signals for timeouts, which do not mix with several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, totalTimeoutMs);
        // The two protocol lists cover the first URL and the redirects separately, so a Location
        // header cannot lead to another scheme such as file.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
        sink.limit.max = request.maxBodyBytes;
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &ReadHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &statusLine);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "kemora/" KEMORA_VERSION);
        if (request.method == "POST") {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
            // libcurl does not copy this buffer; request.body has to stay unchanged until the
            // transfer ends. The explicit size above lets the body contain zero bytes.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.c_str());
            // No "Expect: 100-continue" round trip for larger bodies.
            headers = curl_slist_append(headers, "Expect:");
        } else if (request.method != "GET") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        if (!request.contentType.empty()) {
            headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
        }
        if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        return true;
    }

    // Turns the transfer's outcome into a result whose texts are free of credentials.
    HttpResult Result(CURLcode code) const {
        HttpResult result;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
        result.body = sink.limit.exceeded ? std::string() : sink.body;
        const std::string where = " (" + request.method + " " + Redact::Endpoint(request.url) + ")";
        // Tested before code, because the write that was cut short also comes back as a libcurl
        // error, whose general text would hide the real reason.
        if (sink.limit.exceeded) {
            result.tooLarge = true;
            result.error = sink.limit.Describe() + where;
        } else if (code != CURLE_OK) {
            // libcurl's detailed message is preferred; the buffer stays empty when it wrote none,
            // and the general text for the code is used.
            std::string text = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
            result.error = Redact::Text(text) + where;
        } else if (result.status >= 400) {
            // A 404 gives its status line, such as "HTTP/1.1 404 Not Found", followed by the
            // method and the redacted endpoint. ok stays false, but the body is kept.
            std::string text = statusLine.empty() ? "HTTP " + std::to_string(result.status)
                                                  : statusLine;
            result.error = Redact::Text(text) + where;
        } else {
            result.ok = true;
        }
        return result;
    }
};

// The limits are copied into atomics so that the setters can change them while another thread
// reads them.
HttpClient::HttpClient(HttpOptions options)
    : options_(options),
      connectTimeoutMs_(options.connectTimeoutMs),
      totalTimeoutMs_(options.totalTimeoutMs),
      maxInFlight_(options.maxInFlight) {
    GlobalInit();
    StartWorker();
}

HttpClient::~HttpClient() { Shutdown(); }

HttpClient& HttpClient::Shared() {
    static HttpClient client;
    return client;
}

void HttpClient::StartWorker() {
    multi_ = curl_multi_init();
    if (!multi_) {
        Log::Error("HTTP: could not start the client");
        // Without a multi handle there is no worker, so Send must answer with failures instead of
        // queueing jobs that nobody would take.
        stopped_ = true;
        return;
    }
    worker_ = std::thread([this] { WorkerLoop(); });
}

// The worker reads these when it prepares a job, so they also apply to requests still waiting in
// submitted_, but not to running transfers.
void HttpClient::SetTimeouts(long connectTimeoutMs, long totalTimeoutMs) {
    connectTimeoutMs_ = connectTimeoutMs;
    totalTimeoutMs_ = totalTimeoutMs;
}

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

// Queues the failure so that the callback runs from Poll like the others. The request was never
// counted, so inFlight_ stays as it is. Takes mutex_ itself: the caller must not hold it.
void HttpClient::Reject(HttpCallback callback, std::string error) {
    HttpResult result;
    result.error = std::move(error);
    std::lock_guard lock(mutex_);
    done_.push_back(Done{std::move(callback), std::move(result)});
}

void HttpClient::Send(HttpRequest request, HttpCallback callback) {
    const std::string redacted = Redact::Endpoint(request.url);
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || stopped_) {
            // Added directly, because Reject would lock mutex_ a second time and deadlock.
            done_.push_back(Done{std::move(callback),
                                 HttpResult{false, 0, {}, "HTTP client stopped (" + redacted + ")"}});
            return;
        }
    }
    const std::size_t limit = maxInFlight_.load();
    // With the default limit of 8, eight unfinished requests make the ninth fail here.
    if (inFlight_.load() >= limit) {
        std::string text = "HTTP: " + std::to_string(limit) + " requests in flight, dropped " +
                           request.method + " " + redacted;
        Log::Warning(text);
        Reject(std::move(callback), std::move(text));
        return;
    }
    auto job = std::make_unique<Job>();
    job->request = std::move(request);
    job->callback = std::move(callback);
    job->redactedUrl = redacted;
    // Counted before the worker can see the job; otherwise Finish could decrement first and wrap
    // the unsigned counter around.
    ++inFlight_;
    {
        std::lock_guard lock(mutex_);
        submitted_.push_back(std::move(job));
    }
    // The worker may be asleep in curl_multi_poll; this makes it pick up the job without waiting
    // for the timeout.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

// The job dies with this call and takes its easy handle along, so the handle must no longer be in
// the multi handle.
void HttpClient::Finish(std::unique_ptr<Job> job, HttpResult result) {
    std::lock_guard lock(mutex_);
    done_.push_back(Done{std::move(job->callback), std::move(result)});
    --inFlight_;
}

// Each round takes in submitted jobs, advances the transfers, hands over the finished ones and
// sleeps until something happens. active belongs to this thread alone and is keyed by easy handle,
// since that is how libcurl's messages name a transfer.
void HttpClient::WorkerLoop() {
    CURLM* multi = static_cast<CURLM*>(multi_);
    std::map<CURL*, std::unique_ptr<Job>> active;
    for (;;) {
        std::deque<std::unique_ptr<Job>> incoming;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            incoming.swap(submitted_);
        }
        for (auto& job : incoming) {
            // A job that fails to start still goes through Finish, so its callback gets a result
            // and inFlight_ comes down again.
            if (!job->Prepare(connectTimeoutMs_.load(), totalTimeoutMs_.load()) ||
                curl_multi_add_handle(multi, job->easy) != CURLM_OK) {
                HttpResult failed;
                failed.error = "HTTP: could not start " + job->request.method + " " + job->redactedUrl;
                Finish(std::move(job), std::move(failed));
                continue;
            }
            CURL* easy = job->easy;
            active.emplace(easy, std::move(job));
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = active.find(msg->easy_handle);
            if (it == active.end()) continue;
            std::unique_ptr<Job> job = std::move(it->second);
            active.erase(it);
            curl_multi_remove_handle(multi, job->easy);
            HttpResult result = job->Result(msg->data.result);
            // Runs without mutex_, so slow parsing does not block Send or Poll, though the other
            // transfers wait for it.
            if (result.ok && job->request.onWorker) job->request.onWorker(result);
            Finish(std::move(job), std::move(result));
        }
        // Sleeps up to 1000 ms, less when a socket is active or a libcurl timer is due. A wakeup
        // sent before this call is not lost: it makes the poll return at once.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Handles have to leave the multi handle before their Jobs clean them up. No results are
    // queued for these requests.
    for (auto& [easy, job] : active) curl_multi_remove_handle(multi, easy);
    active.clear();
}

int HttpClient::Poll() {
    // The callbacks run outside the lock (they may start requests). An idle frame finds nothing
    // and returns before the list is made: even an empty std::deque allocates.
    std::unique_lock lock(mutex_);
    if (done_.empty()) return 0;
    std::deque<Done> ready;
    // Callbacks may add to done_ while this batch runs; such results wait for the next Poll.
    ready.swap(done_);
    lock.unlock();
    int ran = 0;
    for (auto& done : ready) {
        if (done.callback) done.callback(done.result);
        ++ran;
    }
    return ran;
}

// The order matters: set stopping_, wake the worker, join it, and only then free the multi handle
// it was using. A repeated call returns at the stopped_ check.
void HttpClient::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopping_ = true;
    }
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
    // Joined without holding mutex_, which the worker needs to see stopping_ or to finish a job.
    if (worker_.joinable()) worker_.join();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
    multi_ = nullptr;
    std::lock_guard lock(mutex_);
    submitted_.clear();
    done_.clear();
    // Abandoned jobs never reached Finish, so their share of the count is cleared here.
    inFlight_ = 0;
    stopped_ = true;
}

// The fields {"a", "x y"} and {"b", "1&2"} become "a=x%20y&b=1%262": only the separators between
// fields and values stay unescaped.
std::string HttpClient::EncodeForm(const HttpFormFields& fields) {
    GlobalInit();
    CURL* easy = curl_easy_init();  // older libcurl versions want a handle for escaping
    std::string out;
    auto escape = [easy](const std::string& text) {
        std::string encoded;
        // For length 0 libcurl measures the text itself, which still gives an empty result for an
        // empty string. The returned buffer belongs to libcurl and is released with curl_free.
        if (char* e = curl_easy_escape(easy, text.data(), static_cast<int>(text.size()))) {
            encoded = e;
            curl_free(e);
        }
        return encoded;
    };
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += escape(name);
        out += '=';
        out += escape(value);
    }
    if (easy) curl_easy_cleanup(easy);
    return out;
}

std::string HttpClient::RedactUrl(std::string_view text) { return Redact::Text(text); }

// Shares Job's setup and result rules but runs on the calling thread, without the queues or the
// in-flight bound; onWorker runs on this thread too.
HttpResult HttpClient::RequestSync(const HttpRequest& request, HttpOptions options) {
    GlobalInit();
    Job job;
    job.request = request;
    if (!job.Prepare(options.connectTimeoutMs, options.totalTimeoutMs)) {
        return HttpResult{false, 0, {}, "HTTP: could not start " + request.method + " " +
                                            Redact::Endpoint(request.url)};
    }
    CURLcode code = curl_easy_perform(job.easy);
    HttpResult result = job.Result(code);
    if (result.ok && request.onWorker) request.onWorker(result);
    return result;
}

}  // namespace kemora
