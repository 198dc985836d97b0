// The ad manager: the one place that talks to the ad network. It keeps a waterfall and a
// fallback interstitial and a waterfall and a fallback rewarded ad loaded, shows them on request
// (interstitials only once the minimum gap has passed), runs the caller's reward action, owns
// the banner, and reports every ad shown. The shared ad settings record every reader fetches
// afresh through AdmobManager::instance->admodSetup lives here. Desktop builds show no ads.
#pragma once
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/ads/AdmodSetup.h"

namespace kemora {

class InterstitialAd;
class RewardedAd;
class BannerView;

class AdmobManager : public Component {
public:
    AdmobManager();
    ~AdmobManager() override;

    static Ref<AdmobManager> instance;

    std::shared_ptr<RewardedAd> rewardedAd;  // the fallback rewarded ad

    AdmodSetup admodSetup;
    AD_ID adID;
    AD_ID adID_Test;
    AD_ID adID_Android;
    AD_ID adID_IOS;
    bool isTest = true;

    void ShowAdInter();
    void OnShowInterOnmenuClick();
    void ShowRewardedAd(std::function<void()> onReward);
    void OnClickWatchAd();
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    void LoadAdInter();

    void LoadBanner();
    void LoadFallbackInter();
    void LoadWaterfall();
    void TryLoadNext();
    void LoadRewardedAd();
    void LoadRewardedWaterfall();
    void TryLoadNextReward();

    // Read-only views of the slots, for the scene and tests.
    bool HasWaterfallInter() const { return interstitialVIP != nullptr; }
    bool HasFallbackInter() const { return interstitial != nullptr; }
    bool HasWaterfallRewarded() const { return rewardedLoading != nullptr; }
    bool HasFallbackRewarded() const { return rewardedAd != nullptr; }
    bool IsLoadingInterWaterfall() const { return isLoadingInterVIP; }
    bool IsLoadingRewardedWaterfall() const { return isLoadingReward; }
    BannerView* banner() const { return bannerView.get(); }

protected:
    void Start() override;
    void Update() override;

private:
    void OnSdkReady();
    void Report(const std::string& label);
    Routine DelayDideBanner();
    Routine RetryRewardTier(float delay);

    std::shared_ptr<InterstitialAd> interstitial;
    std::shared_ptr<InterstitialAd> interstitialVIP;
    bool isLoadingInterVIP = false;
    int32_t currentIndex = 0;
    std::shared_ptr<RewardedAd> rewardedLoading;
    bool isLoadingReward = false;
    int32_t rewardIndex = 0;
    std::unique_ptr<BannerView> bannerView;
    // One fallback interstitial load chain at a time (a load, or its 10 s retry, is under way).
    bool fallbackInterLoading = false;
};

}  // namespace kemora
