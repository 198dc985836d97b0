// Remote configuration: defaults per key, a fetch from the endpoint named in services.json
// (a JSON object of key -> string), activation of the fetched values, and string reads. The
// last activated values are kept in the data folder (remote_config.json, written atomically and
// synced), so a failed or refused fetch still reads what the device activated before, or the
// defaults. Answers are capped at kMaxAnswerBytes and parsed and validated on the HTTP worker.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace kemora {

// Readiness of the platform services (remote configuration and analytics).
enum class ServicesStatus { Available, NotConfigured, InvalidConfiguration };
const char* StatusName(ServicesStatus status);

struct FetchResult {
    bool ok = false;
    std::string error;  // why it failed; free of credentials
    bool refused = false;  // an answer arrived but was not a valid configuration
};

class RemoteConfig {
public:
    using Values = std::map<std::string, std::string>;

    // The process-wide instance, reading and writing the current data folder.
    static RemoteConfig& Default();

    // Available when services.json is readable and names a remote configuration or an
    // analytics endpoint; NotConfigured without it; InvalidConfiguration when it does not parse.
    static ServicesStatus CheckDependencies();

    void SetDefaults(Values defaults);
    // Decides whether a fetched answer may become the active configuration; runs off the frame
    // thread, so it must not touch game state. An answer it refuses (with a reason) fails the
    // fetch, and the active values (the last good ones, kept on disk) stay.
    // `values` holds the answer's string members, `others` its other members (as JSON text).
    using Validator = std::function<bool(const Values& values, const Values& others, std::string& why)>;
    void SetValidator(Validator validator);
    // Largest answer (and cached file) taken; beyond it the transfer stops with a failure.
    static constexpr std::size_t kMaxAnswerBytes = 1u << 20;
    // Asks the configured endpoint for fresh values unless the last successful fetch is younger
    // than cacheExpirySeconds (0: always ask). The callback runs on the main loop (at once when
    // no request is needed).
    void Fetch(double cacheExpirySeconds, std::function<void(const FetchResult&)> done);
    // Makes the values of the last successful fetch the active ones and keeps them on disk; the
    // callback gets whether anything changed. Without fresh values the active ones stay.
    void Activate(std::function<void(bool changed)> done);
    // Whether a fetched (or cached) value is active for key, as opposed to only a default.
    bool HasActive(const std::string& key);
    // The active value, else the default, else empty.
    std::string GetString(const std::string& key);

    // Parses an endpoint response: a JSON object whose members are strings. Members with other
    // values are left out. False (with a reason) when the text is not a JSON object.
    static bool ParseValues(std::string_view text, Values& out, std::string& error,
                            Values* others = nullptr);

private:
    void EnsureLoaded();
    bool SaveActive() const;

    Validator validator_;
    Values defaults_;
    Values active_;
    Values fetched_;
    bool hasFetched_ = false;
    double lastFetch_ = -1;  // steady seconds of the last successful fetch
    std::string loadedPath_;
};

}  // namespace kemora
