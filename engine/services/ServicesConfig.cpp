// Reading services.json. Problems are logged by member name only, so a token never reaches the log.
#include "engine/services/ServicesConfig.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/DataDir.h"
#include "engine/core/KeptFile.h"
#include "engine/core/Log.h"
#include "engine/services/Redact.h"

namespace kemora {

namespace {

using nlohmann::json;

// Turns services.json into a ServicesConfig and keeps the result until the file changes. Get
// checks the file on each call and, when it differs, has LoadFile read it and Parse walk its
// members. A bad URL or number costs only that member, which falls back to empty or its default
// with a warning; only text that is not a JSON object makes the whole configuration Invalid.
// Accepted URLs are registered with Redact as they are read, before other code can log them.
bool IsHttpUrl(const std::string& s) {
    return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0;
}

// A URL member: a string starting with http:// or https://, else dropped with a warning.
std::string UrlMember(const json& obj, const char* name, const std::string& where) {
    // Needed before the lookup below: indexing a const JSON object with an absent key is undefined
    // behaviour. It also lets callers pass a value that is not an object.
    if (!obj.is_object() || !obj.contains(name)) return {};
    const json& v = obj[name];
    if (v.is_string() && (v.get<std::string>().empty() || IsHttpUrl(v.get<std::string>()))) {
        // The whole URL is a credential: from now on it shows only as "member @ host".
        Redact::RegisterSecretUrl(v.get<std::string>(), where + name);
        return v.get<std::string>();
    }
    Log::Warning("services.json: " + where + name + " is not an http(s) URL; ignored");
    return {};
}

// Both bounds are inclusive, and a value outside them is replaced by `def`, not clamped: a
// batchSize of 0 with range 1 to 1000 gives 20, not 1. A number written as a string is refused
// too.
double NumberMember(const json& obj, const char* name, double def, double lo, double hi,
                    const std::string& where) {
    if (!obj.is_object() || !obj.contains(name)) return def;
    const json& v = obj[name];
    if (v.is_number()) {
        double d = v.get<double>();
        if (d >= lo && d <= hi) return d;
    }
    Log::Warning("services.json: " + where + name + " must be a number in [" + std::to_string(lo) +
                 ", " + std::to_string(hi) + "]; default kept");
    return def;
}

// `def` is a copy that serves as both fallback and result, so each absent or bad member keeps the
// inherited value, and an `obj` that is not an object returns it unchanged.
AdUnitFill FillMember(const json& obj, AdUnitFill def, const std::string& where) {
    def.fillRate = NumberMember(obj, "fillRate", def.fillRate, 0.0, 1.0, where);
    def.loadSeconds = NumberMember(obj, "loadSeconds", def.loadSeconds, 0.0, 600.0, where);
    return def;
}

}  // namespace

std::string ServicesConfig::Webhook(const std::string& kind, const std::string& field) const {
    auto k = webhooks.find(kind);
    if (k == webhooks.end()) return {};
    auto f = k->second.find(field);
    return f == k->second.end() ? std::string() : f->second;
}

// A listed unit already holds its merged values from Parse, so no second fallback to adFill is
// needed here.
AdUnitFill ServicesConfig::FillFor(const std::string& unitId) const {
    auto it = adUnits.find(unitId);
    return it == adUnits.end() ? adFill : it->second;
}

ServicesConfig ServicesConfig::Parse(const std::string& text) {
    ServicesConfig c;
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        c.state = State::Invalid;
        c.problem = "services.json is not a JSON object";
        return c;
    }
    c.state = State::Loaded;
    if (j.contains("webhooks") && j["webhooks"].is_object()) {
        for (auto& [kind, fields] : j["webhooks"].items()) {
            if (!fields.is_object()) continue;
            for (auto& [field, value] : fields.items()) {
                // The label is built from the path: kind "mobile" and field "newUser" show up in
                // logs as "webhooks.mobile.newUser". Empty results are not stored, so a kind
                // without a usable URL never enters the map.
                std::string url = UrlMember(fields, field.c_str(), "webhooks." + kind + ".");
                if (!url.empty()) c.webhooks[kind][field] = url;
            }
        }
    }
    if (j.contains("remoteConfig"))
        c.remoteConfigUrl = UrlMember(j["remoteConfig"], "url", "remoteConfig.");
    if (j.contains("analytics")) {
        const json& a = j["analytics"];
        c.analyticsUrl = UrlMember(a, "url", "analytics.");
        // The range check comes before the cast, so the value fits an int; a fraction is cut off,
        // 2.9 becoming 2.
        c.analyticsBatchSize = static_cast<int>(NumberMember(a, "batchSize", 20, 1, 1000, "analytics."));
    }
    if (j.contains("ads") && j["ads"].is_object()) {
        const json& ads = j["ads"];
        // Must be read before the units below, which inherit from it: with ads.fillRate 0.5 and a
        // unit that sets only loadSeconds 3, that unit gets 0.5 and 3.
        c.adFill = FillMember(ads, c.adFill, "ads.");
        c.rewardedSeconds = NumberMember(ads, "rewardedSeconds", c.rewardedSeconds, 0.0, 600.0, "ads.");
        if (ads.contains("units") && ads["units"].is_object())
            for (auto& [unit, fill] : ads["units"].items())
                c.adUnits[unit] = FillMember(fill, c.adFill, "ads.units." + unit + ".");
        if (ads.contains("productionInterstitial") && ads["productionInterstitial"].is_string())
            c.productionInterstitialId = ads["productionInterstitial"].get<std::string>();
        if (ads.contains("ids") && ads["ids"].is_object())
            for (auto& [kind, record] : ads["ids"].items())
                if (record.is_object()) c.adIds[kind] = record.dump();
    }
    return c;
}

ServicesConfig ServicesConfig::LoadFile(const std::string& path) {
    KeptFileRead file = ReadKeptFile(path, kMaxFileBytes);
    // An absent file is a normal setup, so it gives a default configuration without a warning.
    if (file.status == KeptFileRead::Status::Missing) return {};
    if (!file.ok()) {
        ServicesConfig c;
        c.state = State::Invalid;
        c.problem = "services.json " + file.why;
        Log::Warning(c.problem + "; platform services stay off");
        return c;
    }
    ServicesConfig c = Parse(file.bytes);
    if (c.state == State::Invalid) Log::Warning(c.problem + "; platform services stay off");
    return c;
}

// The reference is to a static that a later call may overwrite in place; copy what must outlive
// the next call, as RemoteConfig::Fetch does with its URL.
const ServicesConfig& ServicesConfig::Get() {
    static ServicesConfig cached;
    static std::string cachedPath;
    static std::filesystem::file_time_type cachedTime{};
    static bool cachedExists = false;
    static std::uintmax_t cachedSize = 0;
    const std::string path = DataDir::File("services.json");
    // The error-code overloads do not throw, so a file that vanishes between these calls raises no
    // exception.
    std::error_code ec;
    bool exists = std::filesystem::exists(path, ec);
    auto time = exists ? std::filesystem::last_write_time(path, ec) : std::filesystem::file_time_type{};
    std::uintmax_t size = exists ? std::filesystem::file_size(path, ec) : 0;
    // Size is compared as well as time, which catches an edit too quick for the timestamp to move
    // if the length changed. A failed load is cached too, so its warning is not repeated until the
    // file changes.
    if (path != cachedPath || exists != cachedExists || time != cachedTime || size != cachedSize) {
        cached = exists ? LoadFile(path) : ServicesConfig{};
        cachedPath = path;
        cachedExists = exists;
        cachedTime = time;
        cachedSize = size;
    }
    return cached;
}

}  // namespace kemora
