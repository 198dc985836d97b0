// Remote configuration: defaults per key, a fetch from the endpoint named in services.json
// (a JSON object of key -> string), activation of the fetched values, and string reads. The
// last activated values are kept in the data folder (remote_config.json), so a failed fetch
// still reads what the device activated before, or the defaults.
#pragma once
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
    // Asks the configured endpoint for fresh values unless the last successful fetch is younger
    // than cacheExpirySeconds (0: always ask). The callback runs on the main loop (at once when
    // no request is needed).
    void Fetch(double cacheExpirySeconds, std::function<void(const FetchResult&)> done);
    // Makes the values of the last successful fetch the active ones and keeps them on disk; the
    // callback gets whether anything changed. Without fresh values the active ones stay.
    void Activate(std::function<void(bool changed)> done);
    // The active value, else the default, else empty.
    std::string GetString(const std::string& key);

    // Parses an endpoint response: a JSON object whose members are strings. Members with other
    // values are left out. False (with a reason) when the text is not a JSON object.
    static bool ParseValues(std::string_view text, Values& out, std::string& error);

private:
    void EnsureLoaded();
    bool SaveActive() const;

    Values defaults_;
    Values active_;
    Values fetched_;
    bool hasFetched_ = false;
    double lastFetch_ = -1;  // steady seconds of the last successful fetch
    std::string loadedPath_;
};

}  // namespace kemora
