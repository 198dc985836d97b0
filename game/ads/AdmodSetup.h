// The ad settings record (timing, waterfall retry delays, level gates and feature switches)
// and the ad unit ids record. The JSON form of AdmodSetup is also the remote configuration value.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kemora {

struct AdmodSetup {
    float timeShow = 120.0f;
    float curentTime = 0.0f;
    int32_t firstLevelShow = 2;
    float timeReplayLoadInter = 10.0f;
    float timeReplayLoadInterBack = 10.0f;
    float timeReplayLoadRewar = 10.0f;
    float timeReplayLoadRewarBack = 10.0f;
    int32_t firstLevelShowBanner = 3;
    int32_t heartReward = 10;
    bool showInterOnmenuClick = true;
    bool canShowInterOnMinigameDie = false;
    bool continuedMiniGame = false;
    bool showMeosLv1 = true;
    int32_t levelShowMiniGame = 5;
    bool canShowAvt = true;
    bool canShowMiniGame = true;

    // All sixteen members in field order, compact, floats with a decimal point.
    std::string ToJson() const;
    // A new record with the defaults, overwritten by every member present in the text.
    // Returns false, leaving out untouched, when the text is not a JSON object. Members of
    // the wrong type are skipped with a warning; unknown members are ignored.
    // `warn`: a member of the wrong type is warned about (off for a check that parses the same
    // text again later, so each fault is said once).
    static bool FromJson(const std::string& text, AdmodSetup& out, bool warn = true);

    bool operator==(const AdmodSetup&) const = default;
};

struct AD_ID {
    // Fifth interstitial tier by default: the production unit id of the game's ad account.
    // A setting (services.json "ads" -> "productionInterstitial"), not a constant.
    static std::string productionInterstitialId;

    std::string banner;
    std::string Interstitial;
    std::vector<std::string> interIds = {"ca-app-pub-xxx/high", "ca-app-pub-xxx/higha",
                                         "ca-app-pub-xxx/mid", "ca-app-pub-xxx/low",
                                         productionInterstitialId};
    std::string Rewarded;
    std::vector<std::string> rewardIds = {"reward_high", "reward_high", "reward_high",
                                          "reward_mid"};
};

}  // namespace kemora
