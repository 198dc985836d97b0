// Remote configuration over the shared HTTP client; activated values persist atomically.
#include "engine/services/RemoteConfig.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/DataDir.h"
#include "engine/core/KeptFile.h"
#include "engine/core/SaveWriter.h"
#include "engine/core/Log.h"
#include "engine/services/HttpClient.h"
#include "engine/services/ServicesConfig.h"

namespace kemora {

namespace {

// Keeps the active configuration in memory and on disk, and brings in new values in two steps.
// Fetch sends the request, parses and checks the answer on the HTTP worker and parks the result in
// fetched_; reads see it only after Activate moves it into active_ and saves it. The operations
// that use the stored values first call EnsureLoaded, which reloads everything when the data
// folder has changed. Reads look in active_ before defaults_.
constexpr std::string_view kRefused = "remote configuration answer refused: ";

// Seconds on the monotonic clock, so a change of the device's date can neither expire nor prolong
// the fetch cache. Only differences between two readings mean anything.
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

const char* StatusName(ServicesStatus status) {
    switch (status) {
        case ServicesStatus::Available: return "Available";
        case ServicesStatus::NotConfigured: return "NotConfigured";
        default: return "InvalidConfiguration";
    }
}

RemoteConfig& RemoteConfig::Default() {
    static RemoteConfig instance;
    return instance;
}

// One endpoint is enough: with only an analytics URL set this says Available, while Fetch still
// reports that its own endpoint is not set.
ServicesStatus RemoteConfig::CheckDependencies() {
    const ServicesConfig& c = ServicesConfig::Get();
    if (c.state == ServicesConfig::State::Invalid) return ServicesStatus::InvalidConfiguration;
    if (c.state == ServicesConfig::State::Missing) return ServicesStatus::NotConfigured;
    if (c.remoteConfigUrl.empty() && c.analyticsUrl.empty()) return ServicesStatus::NotConfigured;
    return ServicesStatus::Available;
}

// Builds the map aside and moves it into `out` at the end, so a failed parse leaves `out` as it
// was. {"a":"x","b":3} gives a -> x, and b goes to `others` as the text 3, or is dropped when
// `others` is null.
bool RemoteConfig::ParseValues(std::string_view text, Values& out, std::string& error, Values* others) {
    // The last argument turns exceptions off; malformed text comes back as a discarded value
    // instead.
    nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "remote configuration response is not a JSON object";
        return false;
    }
    Values values;
    for (auto& [key, value] : j.items()) {
        if (value.is_string()) {
            values[key] = value.get<std::string>();
        } else if (others) {
            (*others)[key] = value.dump();
        }
    }
    out = std::move(values);
    return true;
}

void RemoteConfig::EnsureLoaded() {
    const std::string path = DataDir::File("remote_config.json");
    if (path == loadedPath_) return;
    // Set before the file is read, so a missing or unreadable cache is tried once per folder and
    // not again on every read. Defaults survive the switch; active and fetched values belong to
    // the old folder and are dropped.
    loadedPath_ = path;
    active_.clear();
    fetched_.clear();
    hasFetched_ = false;
    lastFetch_ = -1;
    SaveWriter::Wait(path);  // the last activation's save lands before the cache is read back
    KeptFileRead file = ReadKeptFile(path, kMaxAnswerBytes);
    if (file.status == KeptFileRead::Status::Missing) return;
    // This file has to stay where it is, so the path is blocked instead of the file being set
    // aside as below.
    if (file.mustKeep()) {
        KeptFiles::Block(path, file.why + "; starting from the defaults", "REMOTE CONFIG");
        return;
    }
    std::string error;
    if (!file.ok()) {
        std::string aside = SetAside(path, true);
        Log::Warning("remote_config.json " + file.why + "; starting from the defaults" +
                     (aside.empty() ? std::string() : ", the file is kept as " + Log::Escaped(aside)));
        return;
    }
    if (!ParseValues(file.bytes, active_, error)) {
        std::string aside = SetAside(path, true);
        Log::Warning("remote_config.json does not parse; starting from the defaults" +
                     (aside.empty() ? std::string() : ", the file is kept as " + Log::Escaped(aside)));
    }
}

bool RemoteConfig::SaveActive() const {
    nlohmann::json j = nlohmann::json::object();
    // Only active_ is written; defaults stay out of the file, so HasActive keeps telling the two
    // apart after a restart.
    for (auto& [k, v] : active_) j[k] = v;
    // A failed write is logged by the save writer (once, then counted); a refusal of a cache
    // that could not be read was said when it was found.
    std::string why;
    return SaveWriter::Write(loadedPath_, j.dump(), "REMOTE CONFIG", why);
}

void RemoteConfig::SetDefaults(Values defaults) { defaults_ = std::move(defaults); }

void RemoteConfig::SetValidator(Validator validator) { validator_ = std::move(validator); }

void RemoteConfig::Fetch(double cacheExpirySeconds, std::function<void(const FetchResult&)> done) {
    EnsureLoaded();
    const std::string url = ServicesConfig::Get().remoteConfigUrl;
    if (url.empty()) {
        Log::Info("Remote configuration endpoint not set; nothing fetched");
        if (done) done({false, "remote configuration endpoint not set"});
        return;
    }
    // Only a successful fetch sets lastFetch_, so a failure never delays the next try. With an
    // expiry of 60 and a fetch at second 100, a call at 150 reports success without a request, and
    // one at 160 asks again.
    if (lastFetch_ >= 0 && cacheExpirySeconds > 0 && SteadySeconds() - lastFetch_ < cacheExpirySeconds) {
        if (done) done({true, ""});
        return;
    }
    const std::string path = loadedPath_;
    // Parsing and validation happen on the HTTP worker; the frame thread only takes the values.
    auto parsed = std::make_shared<Values>();
    HttpRequest request;
    request.url = url;
    request.maxBodyBytes = kMaxAnswerBytes;
    // The validator is copied into the request, so a later SetValidator affects only later
    // fetches. `parsed` is shared by both lambdas: the worker fills it, then the completion
    // callback empties it.
    request.onWorker = [parsed, validator = validator_](HttpResult& r) {
        std::string why;
        Values others;
        // The validator runs only on an answer that parsed, and without one every JSON object is
        // accepted. Either step leaves its reason in `why`.
        if (!ParseValues(r.body, *parsed, why, &others) || (validator && !validator(*parsed, others, why))) {
            r.ok = false;
            r.error = std::string(kRefused) + why;
            parsed->clear();
        }
        // The values are already in `parsed`, so the text, up to kMaxAnswerBytes, need not travel
        // on with the result.
        r.body.clear();
        r.body.shrink_to_fit();
    };
    HttpClient::Shared().Send(std::move(request), [this, done, path, parsed](const HttpResult& r) {
        FetchResult result;
        // The folder was switched while the request ran; storing the values now would let Activate
        // save them into the new folder.
        if (path != loadedPath_) {
            result.error = "data folder changed during the fetch";
        } else if (!r.ok) {
            result.error = HttpClient::RedactUrl(r.error);
            // The prefix put on by the worker is what tells a refused answer from a transport
            // failure, so both places must use kRefused.
            result.refused = r.error.starts_with(kRefused);
        } else {
            fetched_ = std::move(*parsed);
            hasFetched_ = true;
            lastFetch_ = SteadySeconds();
            result.ok = true;
        }
        if (done) done(result);
    });
}

void RemoteConfig::Activate(std::function<void(bool changed)> done) {
    EnsureLoaded();
    bool changed = false;
    if (hasFetched_) {
        // Compared before the move, which leaves fetched_ unspecified. Activate replaces the whole
        // map: a key absent from the new answer falls back to its default.
        changed = fetched_ != active_;
        active_ = std::move(fetched_);
        fetched_.clear();
        hasFetched_ = false;
        SaveActive();
    }
    if (done) done(changed);
}

bool RemoteConfig::HasActive(const std::string& key) {
    EnsureLoaded();
    return active_.count(key) != 0;
}

std::string RemoteConfig::GetString(const std::string& key) {
    EnsureLoaded();
    // An active empty string counts as a value and hides the default.
    if (auto it = active_.find(key); it != active_.end()) return it->second;
    if (auto it = defaults_.find(key); it != defaults_.end()) return it->second;
    return {};
}

}  // namespace kemora
