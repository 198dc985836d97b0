// The ad manager: start-up, banner, the two interstitial and two rewarded load paths, showing,
// reporting and the per-frame ad timer. Every network answer arrives on the main loop; answers
// for a manager that is gone are dropped.
#include "game/ads/AdmobManager.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/services/BuildPlatform.h"
#include "engine/services/ads/AdNetwork.h"
#include "engine/services/ads/BannerView.h"
#include "engine/services/ads/InterstitialAd.h"
#include "engine/services/ads/RewardedAd.h"
#include "game/ads/FirebaseInit.h"
#include "game/progress/KemoraData.h"
#include "game/progress/MainSetup.h"
#include "game/progress/ProgressSources.h"
#include "game/telemetry/DiscordEvent.h"

namespace kemora {

// Keeps ads loaded ahead of need and hands them out on request. Start() picks the ad ids and
// initializes the network, whose answer starts the banner and all four full-screen load paths.
// Each full-screen kind has a single-id slot and a tiered slot filled by trying a list of ids in
// order; showing prefers the tiered one. A shown ad leaves its slot first, and its close handler
// destroys it and loads the next. The shared timer admodSetup.curentTime grows every frame, and
// interstitials wait until it reaches timeShow. On builds that are not for phones, loading and
// showing return at once.
Ref<AdmobManager> AdmobManager::instance;

namespace {
bool Desktop() { return !MainSetup::IsPhoneBuild(); }
}  // namespace

static_assert(AdmodSetup{}.canShowAvt == ProgressSources::kAvatarSwitchRecordDefault,
              "the progress store's fallback for the avatar switch is the ad settings' default");

AdmobManager::AdmobManager() {
    // The progress store asks for the remote default of the avatar switch through this reader.
    ProgressSources::avatarSwitchDefault = []() -> std::optional<bool> {
        // Looked up at call time: until Start() has set the instance there is no answer, and the
        // store has to use its own fallback.
        if (!instance) return std::nullopt;
        return instance->admodSetup.canShowAvt;
    };
}
AdmobManager::~AdmobManager() = default;

void AdmobManager::Start() {
    // The first manager to start stays the instance; a later one does not replace it while it
    // lives.
    if (!instance) instance = this;
    adID = adID_Android;
    if (BuildPlatform::IsIOS()) adID = adID_IOS;
    else if (BuildPlatform::IsAndroid()) adID = adID_Android;
    // Must come after the platform choice, which it overrides, and before Initialize(), because
    // every load reads adID.
    if (isTest) adID = adID_Test;
    Ref<AdmobManager> self = this;
    // The callback holds a Ref and checks it, since the manager may be destroyed before the
    // network answers.
    AdNetwork::Initialize([self] {
        if (self) self->OnSdkReady();
    });
}

// The banner is requested before the coroutine that hides it. The load paths are independent of
// each other, so their order does not matter.
void AdmobManager::OnSdkReady() {
    LoadBanner();
    StartCoroutine(DelayDideBanner());
    LoadFallbackInter();
    LoadWaterfall();
    LoadRewardedAd();
    LoadRewardedWaterfall();
}

// The timer has no upper limit; showing an interstitial or earning a reward sets it back to 0.
void AdmobManager::Update() { admodSetup.curentTime += world().time().deltaTime; }

// ------------------------------------------------------------------ banner

void AdmobManager::LoadBanner() {
    if (Desktop() || bannerView) return;
    bannerView = std::make_unique<BannerView>(adID.banner, AdSize::Banner(), AdPosition::BottomLeft);
    bannerView->LoadAd();
}

// Keeps the banner hidden after start-up until ShowBanner() is called. Where LoadBanner() creates
// nothing, the wait simply goes on and the last Hide() is not reached.
Routine AdmobManager::DelayDideBanner() {
    if (bannerView) bannerView->Hide();
    co_await WaitUntil([this] { return bannerView != nullptr; });
    bannerView->Hide();
}

void AdmobManager::ShowBanner() {
    // After DestroyBanner() there is no view to show, so a new one is created and loaded.
    if (bannerView) bannerView->Show();
    else LoadBanner();
}

void AdmobManager::HideBanner() {
    if (bannerView) bannerView->Hide();
}

void AdmobManager::DestroyBanner() {
    if (!bannerView) return;
    bannerView->Destroy();
    bannerView.reset();
}

// ------------------------------------------------------------------ interstitials

void AdmobManager::LoadFallbackInter() {
    // An ad in the slot or a request under way makes this a no-op, so callers may call it freely.
    if (Desktop() || interstitial || fallbackInterLoading) return;
    fallbackInterLoading = true;
    Ref<AdmobManager> self = this;
    InterstitialAd::Load(adID.Interstitial, [self](std::shared_ptr<InterstitialAd> ad, const std::string&) {
        if (!self) return;
        if (!ad) {
            // The loading flag stays true during the 10-second wait, so other calls cannot start a
            // second request. It has to be cleared just before the retry, or the guard would
            // reject that too.
            self->Invoke(10.0, [self] {
                if (!self) return;
                self->fallbackInterLoading = false;
                self->LoadFallbackInter();
            });
            return;
        }
        self->fallbackInterLoading = false;
        self->interstitial = ad;
        // A weak pointer, because an ad whose own listener held it strongly would keep itself
        // alive.
        std::weak_ptr<InterstitialAd> weak = ad;
        ad->onClosed.AddListener([self, weak] {
            auto shown = weak.lock();
            if (shown) shown->Destroy();
            if (!self) return;
            // The slot may hold a newer ad by now; only this one is forgotten.
            if (self->interstitial == shown) self->interstitial.reset();
            self->LoadFallbackInter();
        });
    });
}

void AdmobManager::LoadAdInter() { LoadWaterfall(); }

// Starts again from the first id. isLoadingInterVIP stays true through all tiers and the pauses
// between them, so only one pass runs at a time.
void AdmobManager::LoadWaterfall() {
    if (Desktop() || isLoadingInterVIP || interstitialVIP) return;
    currentIndex = 0;
    isLoadingInterVIP = true;
    TryLoadNext();
}

void AdmobManager::TryLoadNext() {
    if (currentIndex >= static_cast<int32_t>(adID.interIds.size())) {
        Log::Info("Interstitial waterfall: all failed");
        isLoadingInterVIP = false;
        // After a full pass without an ad, the whole list is tried again later: with
        // timeReplayLoadInterBack at 30, the wait is between 30 and 33.
        const float back = admodSetup.timeReplayLoadInterBack;
        Invoke(Random::Range(back, back + 3.0f), [this] { LoadWaterfall(); });
        return;
    }
    Log::Info("Try load inter tier " + std::to_string(currentIndex + 1));
    Ref<AdmobManager> self = this;
    InterstitialAd::Load(adID.interIds[currentIndex], [self](std::shared_ptr<InterstitialAd> ad, const std::string&) {
        if (!self) return;
        if (!ad) {
            // Moves on before the pause, so the delayed call asks for the next id. Past the last
            // id, TryLoadNext() ends the pass.
            self->currentIndex++;
            const float d = self->admodSetup.timeReplayLoadInter;
            self->Invoke(Random::Range(d, d + 3.0f), [self] {
                if (self) self->TryLoadNext();
            });
            return;
        }
        self->interstitialVIP = ad;
        self->isLoadingInterVIP = false;
        ad->onOpened.AddListener([] {});
        std::weak_ptr<InterstitialAd> weak = ad;
        ad->onClosed.AddListener([self, weak] {
            auto shown = weak.lock();
            if (shown) shown->Destroy();
            if (!self) return;
            if (self->interstitialVIP == shown) self->interstitialVIP.reset();
            self->LoadWaterfall();
        });
        Log::Info("Interstitial loaded at tier " + std::to_string(self->currentIndex + 1));
    });
}

void AdmobManager::ShowAdInter() {
    if (Desktop()) return;
    // With timeShow at 60, a timer of 59.9 refuses and 60 passes. A refusal loads nothing.
    if (admodSetup.timeShow > admodSetup.curentTime) return;
    if (interstitialVIP && interstitialVIP->CanShowAd()) {
        // Emptied before Show(): LoadWaterfall() returns while the slot is filled, so the close
        // handler could not load a successor otherwise.
        auto ad = std::move(interstitialVIP);
        interstitialVIP.reset();
        ad->Show();
        admodSetup.curentTime = 0;
        Report("intershow_VIP");
    } else if (interstitial && interstitial->CanShowAd()) {
        auto ad = std::move(interstitial);
        interstitial.reset();
        ad->Show();
        admodSetup.curentTime = 0;
        Report("intershow");
    } else {
        // Nothing is shown this time; both loads are requested for a later call, and their guards
        // ignore paths already busy.
        LoadWaterfall();
        LoadFallbackInter();
    }
}

void AdmobManager::OnShowInterOnmenuClick() {
    // Passing these two conditions is not enough: ShowAdInter() still applies the timer.
    if (admodSetup.showInterOnmenuClick && KemoraData::GetLevel() >= admodSetup.firstLevelShow)
        ShowAdInter();
}

void AdmobManager::Report(const std::string& label) {
    // The two receivers are checked separately, so either may be absent.
    if (DiscordEvent::instance) DiscordEvent::instance->SendADS(label);
    if (FirebaseInit::instance) FirebaseInit::instance->LogeEvent(label);
}

// ------------------------------------------------------------------ rewarded

void AdmobManager::LoadRewardedAd() {
    if (Desktop()) return;
    Ref<AdmobManager> self = this;
    RewardedAd::Load(adID.Rewarded, [self](std::shared_ptr<RewardedAd> ad, const std::string&) {
        if (!self) return;
        if (!ad) {
            // No retry is timed here; ShowRewardedAd() asks again when it finds neither slot
            // ready.
            Log::Error("Load rewarded failed");
            return;
        }
        self->rewardedAd = ad;
        std::weak_ptr<RewardedAd> weak = ad;
        ad->onClosed.AddListener([self, weak] {
            auto shown = weak.lock();
            if (shown) shown->Destroy();
            if (!self) return;
            if (self->rewardedAd == shown) self->rewardedAd.reset();
            self->LoadRewardedAd();
        });
    });
}

void AdmobManager::LoadRewardedWaterfall() {
    if (Desktop() || isLoadingReward || rewardedLoading) return;
    rewardIndex = 0;
    isLoadingReward = true;
    TryLoadNextReward();
}

// isLoadingReward remains true while this waits, which keeps LoadRewardedWaterfall() from
// resetting rewardIndex in the middle of a pass.
Routine AdmobManager::RetryRewardTier(float delay) {
    co_await WaitRealtime(delay);
    TryLoadNextReward();
}

void AdmobManager::TryLoadNextReward() {
    if (rewardIndex >= static_cast<int32_t>(adID.rewardIds.size())) {
        // Unlike the interstitial pass, this one schedules no restart. Clearing the flag lets the
        // next ShowRewardedAd() without a ready ad begin again at the first id.
        isLoadingReward = false;
        Log::Info("Rewarded waterfall all failed");
        return;
    }
    Log::Info("Try load rewarded tier " + std::to_string(rewardIndex + 1));
    Ref<AdmobManager> self = this;
    RewardedAd::Load(adID.rewardIds[rewardIndex], [self](std::shared_ptr<RewardedAd> ad, const std::string&) {
        if (!self) return;
        if (!ad) {
            self->rewardIndex++;
            const float d = self->admodSetup.timeReplayLoadRewar;
            self->StartCoroutine(self->RetryRewardTier(Random::Range(d, d + 3.0f)));
            return;
        }
        self->rewardedLoading = ad;
        self->isLoadingReward = false;
        std::weak_ptr<RewardedAd> weak = ad;
        ad->onClosed.AddListener([self, weak] {
            auto shown = weak.lock();
            if (shown) shown->Destroy();
            if (!self) return;
            if (self->rewardedLoading == shown) self->rewardedLoading.reset();
            self->LoadRewardedWaterfall();
        });
        Log::Info("Rewarded loaded at tier " + std::to_string(self->rewardIndex + 1));
    });
}

void AdmobManager::ShowRewardedAd(std::function<void()> onReward) {
    if (Desktop()) return;
    Ref<AdmobManager> self = this;
    // The timer restarts when the reward is earned, not when the ad opens, so an interstitial does
    // not follow right after. The caller's callback runs even if the manager is gone by then, and
    // may be empty.
    auto reward = [self, onReward] {
        if (onReward) onReward();
        if (self) self->admodSetup.curentTime = 0;
    };
    if (rewardedLoading && rewardedLoading->CanShowAd()) {
        auto ad = std::move(rewardedLoading);
        rewardedLoading.reset();
        ad->Show(reward);
        Report("Rewar_VIP");
    } else if (rewardedAd && rewardedAd->CanShowAd()) {
        auto ad = std::move(rewardedAd);
        rewardedAd.reset();
        ad->Show(reward);
        Report("Rewar");
    } else {
        // onReward is not called on this path, nor kept for the ad that loads later.
        Log::Warning("Rewarded not ready");
        LoadRewardedWaterfall();
        if (!rewardedAd) LoadRewardedAd();
    }
}

void AdmobManager::OnClickWatchAd() {
    // The callback gives nothing, but a completed ad still resets the interstitial timer through
    // the wrapper in ShowRewardedAd().
    ShowRewardedAd([] {});
}

}  // namespace kemora
