// The platform services settings: services.json in the data folder. Webhook endpoints per build
// kind, the remote configuration and analytics endpoints, the local ad network's fill settings
// and ad unit ids. Webhook URLs carry a token (a credential): they come only from this file,
// and nothing logs them unredacted.
#pragma once
#include <cstddef>
#include <map>
#include <string>

namespace kemora {

struct AdUnitFill {
    double fillRate = 1.0;     // chance that a load of a well-formed unit id fills
    double loadSeconds = 1.0;  // real seconds before the load answers
};

struct ServicesConfig {
    enum class State { Missing, Invalid, Loaded };
    State state = State::Missing;
    std::string problem;  // why the file is Invalid

    // "mobile" / "pc" -> webhook field name -> URL.
    std::map<std::string, std::map<std::string, std::string>> webhooks;
    std::string remoteConfigUrl;
    std::string analyticsUrl;
    int analyticsBatchSize = 20;

    AdUnitFill adFill;                           // every well-formed unit id
    std::map<std::string, AdUnitFill> adUnits;   // per unit id, over adFill
    double rewardedSeconds = 5.0;                // how long a rewarded ad must be watched
    std::string productionInterstitialId;        // empty: keep the built-in default
    // "test" / "android" / "ios" -> the JSON text of an ad unit id record.
    std::map<std::string, std::string> adIds;

    // The webhook URL of one field for a build kind; empty when unset.
    std::string Webhook(const std::string& kind, const std::string& field) const;
    AdUnitFill FillFor(const std::string& unitId) const;

    // Parses the file's text. Members of the wrong type or URLs that are not http(s) are dropped
    // with a warning naming the member (never its value).
    static ServicesConfig Parse(const std::string& text);
    // The largest services file read; a larger one (or a FIFO, a device, an unreadable file)
    // leaves the services off with one warning saying why.
    static constexpr std::size_t kMaxFileBytes = 1u << 20;
    static ServicesConfig LoadFile(const std::string& path);
    // services.json of the current data folder, read again whenever the file changes.
    static const ServicesConfig& Get();
};

}  // namespace kemora
