// Remote configuration over the shared HTTP client; activated values persist atomically.
#include "engine/services/RemoteConfig.h"
#include "engine/core/PersistentStorage.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/DataDir.h"
#include "engine/core/Log.h"
#include "engine/services/HttpClient.h"
#include "engine/services/ServicesConfig.h"

namespace kemora {

namespace {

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

ServicesStatus RemoteConfig::CheckDependencies() {
    const ServicesConfig& c = ServicesConfig::Get();
    if (c.state == ServicesConfig::State::Invalid) return ServicesStatus::InvalidConfiguration;
    if (c.state == ServicesConfig::State::Missing) return ServicesStatus::NotConfigured;
    if (c.remoteConfigUrl.empty() && c.analyticsUrl.empty()) return ServicesStatus::NotConfigured;
    return ServicesStatus::Available;
}

bool RemoteConfig::ParseValues(std::string_view text, Values& out, std::string& error) {
    nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "remote configuration response is not a JSON object";
        return false;
    }
    Values values;
    for (auto& [key, value] : j.items())
        if (value.is_string()) values[key] = value.get<std::string>();
    out = std::move(values);
    return true;
}

void RemoteConfig::EnsureLoaded() {
    const std::string path = DataDir::File("remote_config.json");
    if (path == loadedPath_) return;
    loadedPath_ = path;
    active_.clear();
    fetched_.clear();
    hasFetched_ = false;
    lastFetch_ = -1;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    if (!ParseValues(text.str(), active_, error))
        Log::Warning("remote_config.json does not parse; starting from the defaults");
}

bool RemoteConfig::SaveActive() const {
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : active_) j[k] = v;
    const std::string tmp = loadedPath_ + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!(out << j.dump())) return false;
        out.flush();
        if (!out) return false;
    }
    if (std::rename(tmp.c_str(), loadedPath_.c_str()) != 0) return false;
    PersistentStorage::Flush();
    return true;
}

void RemoteConfig::SetDefaults(Values defaults) { defaults_ = std::move(defaults); }

void RemoteConfig::Fetch(double cacheExpirySeconds, std::function<void(const FetchResult&)> done) {
    EnsureLoaded();
    const std::string url = ServicesConfig::Get().remoteConfigUrl;
    if (url.empty()) {
        Log::Info("Remote configuration endpoint not set; nothing fetched");
        if (done) done({false, "remote configuration endpoint not set"});
        return;
    }
    if (lastFetch_ >= 0 && cacheExpirySeconds > 0 && SteadySeconds() - lastFetch_ < cacheExpirySeconds) {
        if (done) done({true, ""});
        return;
    }
    const std::string path = loadedPath_;
    HttpClient::Shared().Get(url, [this, done, path](const HttpResult& r) {
        FetchResult result;
        if (path != loadedPath_) {
            result.error = "data folder changed during the fetch";
        } else if (!r.ok) {
            result.error = HttpClient::RedactUrl(r.error);
        } else if (Values values; !ParseValues(r.body, values, result.error)) {
            // result.error says why
        } else {
            fetched_ = std::move(values);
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
        changed = fetched_ != active_;
        active_ = std::move(fetched_);
        fetched_.clear();
        hasFetched_ = false;
        if (!SaveActive()) Log::Warning("Could not keep the activated remote configuration on disk");
    }
    if (done) done(changed);
}

std::string RemoteConfig::GetString(const std::string& key) {
    EnsureLoaded();
    if (auto it = active_.find(key); it != active_.end()) return it->second;
    if (auto it = defaults_.find(key); it != defaults_.end()) return it->second;
    return {};
}

}  // namespace kemora
