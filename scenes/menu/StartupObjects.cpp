// Start-up objects of the menu: AdmobManager with its unit ids, FirebaseInit, DiscordEvent.
#include "scenes/menu/StartupObjects.h"
#include "scenes/ui/SaveFailedNotice.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/services/ServicesConfig.h"
#include "game/ads/AdmobManager.h"
#include "game/ads/FirebaseInit.h"
#include "game/telemetry/DiscordEvent.h"

namespace kemora {

namespace {

// The unit ids of one platform: built-in ids of the local network, over which services.json
// "ads" -> "ids" -> kind may set any member.
AD_ID AdIds(const ServicesConfig& c, const std::string& kind, const std::string& banner,
            const std::string& inter, const std::string& reward) {
    AD_ID ids;
    ids.banner = banner;
    ids.Interstitial = inter;
    ids.Rewarded = reward;
    // A kind with no entry in the settings keeps the three built-in ids as passed in.
    auto it = c.adIds.find(kind);
    if (it == c.adIds.end()) return ids;
    // With exceptions off, malformed text gives a discarded value instead of throwing. It contains
    // no members, so each lookup below finds nothing and the built-in ids stay.
    nlohmann::json j = nlohmann::json::parse(it->second, nullptr, false);
    auto str = [&](const char* name, std::string& out) {
        if (j.contains(name) && j[name].is_string()) out = j[name].get<std::string>();
    };
    // Replaces the whole list rather than adding to it. Elements that are not strings are dropped,
    // so ["a", 5, "b"] gives a and b, and an empty array leaves an empty list.
    auto list = [&](const char* name, std::vector<std::string>& out) {
        if (!j.contains(name) || !j[name].is_array()) return;
        std::vector<std::string> v;
        for (auto& e : j[name])
            if (e.is_string()) v.push_back(e.get<std::string>());
        out = v;
    };
    // Members are independent: an entry holding just "banner" changes that id and keeps the
    // built-in Interstitial and Rewarded. A value of the wrong type counts as absent.
    str("banner", ids.banner);
    str("Interstitial", ids.Interstitial);
    list("interIds", ids.interIds);
    str("Rewarded", ids.Rewarded);
    list("rewardIds", ids.rewardIds);
    return ids;
}

}  // namespace

void AddStartupObjects(World& world) {
    AddSaveFailedNotice(world);
    const ServicesConfig& c = ServicesConfig::Get();
    // A static member shared by all the id sets, so it is set outside the guards below, on each
    // call. An empty setting leaves the current value alone.
    if (!c.productionInterstitialId.empty()) AD_ID::productionInterstitialId = c.productionInterstitialId;

    // Each of the three objects has its own guard, so one that is gone is made again without
    // doubling the others.
    AdmobManager* ads = AdmobManager::instance.get();
    if (!ads) {
        GameObject* go = world.CreateObject("AdmobManager");
        world.DontDestroyOnLoad(go);
        ads = go->AddComponent<AdmobManager>();
        ads->adID_Test = AdIds(c, "test", "ca-app-pub-1000000000000000/1000000001",
                               "ca-app-pub-1000000000000000/1000000002", "ca-app-pub-1000000000000000/1000000003");
        ads->adID_Android = AdIds(c, "android", "ca-app-pub-2000000000000000/2000000001",
                                  "ca-app-pub-2000000000000000/2000000002", "ca-app-pub-2000000000000000/2000000003");
        ads->adID_IOS = AdIds(c, "ios", "ca-app-pub-3000000000000000/3000000001",
                              "ca-app-pub-3000000000000000/3000000002", "ca-app-pub-3000000000000000/3000000003");
    }
    if (!FirebaseInit::instance) {
        GameObject* go = world.CreateObject("FirebaseInit");
        world.DontDestroyOnLoad(go);
        // Here ads is either the surviving manager or the one just made, so the link is set in
        // both cases.
        go->AddComponent<FirebaseInit>()->admobManager = ads;
    }
    if (!DiscordEvent::instance) {
        GameObject* go = world.CreateObject("DiscordEvent");
        world.DontDestroyOnLoad(go);
        auto* reporter = go->AddComponent<DiscordEvent>();
        reporter->discorrdLink = DiscorrdLink::FromSettings("pc");
        // The desktop link is also the one first in use; the mobile link is kept beside it.
        reporter->discorrdPC = reporter->discorrdLink;
        reporter->discorrdMobile = DiscorrdLink::FromSettings("mobile");
    }
}

}  // namespace kemora
