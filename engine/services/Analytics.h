// Analytics: each event is appended to analytics.jsonl in the data folder as one JSON line
// {"name", "time"}, and, when services.json names an analytics endpoint, uploaded in batches
// ({"events": [...]}, one post in flight at a time; events waiting for upload are bounded).
#pragma once
#include <cstddef>
#include <string>

namespace kemora {

class Analytics {
public:
    static void LogEvent(const std::string& name);
    // Starts an upload of the waiting events now (when an endpoint is set and none is in flight).
    static void Flush();
    static std::size_t PendingUpload();
    // Most events kept waiting while the endpoint fails; older ones are dropped first.
    static constexpr std::size_t kMaxPending = 500;
};

}  // namespace kemora
