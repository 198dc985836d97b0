// Local event file and batched upload over the shared HTTP client.
#include "engine/services/Analytics.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <deque>
#include <fstream>

#include "engine/core/DataDir.h"
#include "engine/core/Log.h"
#include "engine/services/HttpClient.h"
#include "engine/services/ServicesConfig.h"

namespace kemora {

namespace {

// Each event goes to the local file first and, when an endpoint is set, also into an in-memory
// queue that Flush empties from the front in batches. The uploading flag holds back further posts
// until the reply arrives. A reply either puts the failed batch back or starts the next one. The
// queue is not saved, so events still waiting at exit remain only in the file.
struct State {
    std::deque<nlohmann::json> pending;
    bool uploading = false;
    bool warnedFull = false;
};

State& S() {
    static State s;
    return s;
}

// UTC, ISO 8601 with milliseconds.
std::string NowIso() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    // Keeps the part below one second: 1234567 milliseconds since the epoch gives 567.
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

}  // namespace

void Analytics::LogEvent(const std::string& name) {
    nlohmann::json event = {{"name", name}, {"time", NowIso()}};
    {
        std::ofstream out(DataDir::File("analytics.jsonl"), std::ios::app | std::ios::binary);
        out << event.dump() << '\n';
        if (!out) Log::Warning("Analytics: could not append to analytics.jsonl");
    }
    if (ServicesConfig::Get().analyticsUrl.empty()) return;
    State& s = S();
    s.pending.push_back(std::move(event));
    if (s.pending.size() > kMaxPending) {
        s.pending.pop_front();
        // Warns once per backlog; the flag is cleared only by a successful upload.
        if (!s.warnedFull) Log::Warning("Analytics: upload backlog full; oldest events dropped");
        s.warnedFull = true;
    }
    Flush();
}

void Analytics::Flush() {
    State& s = S();
    const ServicesConfig& c = ServicesConfig::Get();
    if (s.uploading || s.pending.empty() || c.analyticsUrl.empty()) return;
    const std::size_t n = std::min<std::size_t>(s.pending.size(), static_cast<std::size_t>(c.analyticsBatchSize));
    nlohmann::json batch = nlohmann::json::array();
    for (std::size_t i = 0; i < n; ++i) {
        batch.push_back(std::move(s.pending.front()));
        s.pending.pop_front();
    }
    s.uploading = true;
    const std::string body = nlohmann::json{{"events", batch}}.dump();
    // The callback holds its own copy of the batch, because these events have already left the
    // queue and a failure must restore them.
    HttpClient::Shared().PostJson(c.analyticsUrl, body, [batch](const HttpResult& r) {
        State& s = S();
        s.uploading = false;
        if (!r.ok) {
            // Back to the front of the queue for the next attempt, which the next event starts.
            Log::Warning("Analytics upload failed: " + HttpClient::RedactUrl(r.error));
            // Going from newest to oldest while pushing to the front keeps the original order, and
            // the limit then drops the oldest. With 490 waiting and a failed batch of 20, only its
            // 10 newest return.
            for (auto it = batch.rbegin(); it != batch.rend() && s.pending.size() < kMaxPending; ++it)
                s.pending.push_front(*it);
            return;
        }
        s.warnedFull = false;
        // Success drains the rest of the backlog, one batch after another.
        if (!s.pending.empty()) Flush();
    });
}

std::size_t Analytics::PendingUpload() { return S().pending.size(); }

}  // namespace kemora
