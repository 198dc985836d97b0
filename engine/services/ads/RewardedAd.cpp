// Rewarded load and show on the local ad network.
#include "engine/services/ads/RewardedAd.h"

#include "engine/services/ads/AdNetwork.h"
#include "engine/services/ads/AdOverlay.h"

namespace kemora {

// Turns a filled load answer into a new ad owned by a shared_ptr, and shows it once, passing the
// caller's reward callback on to the overlay.
void RewardedAd::Load(const std::string& unitId, LoadCallback done) {
    AdNetwork::Get().RequestLoad(unitId, [unitId, done](bool filled, const std::string& error) {
        if (!done) return;
        if (filled) done(std::make_shared<RewardedAd>(unitId), "");
        else done(nullptr, error);
    });
}

void RewardedAd::Show(std::function<void()> onReward) {
    // A second Show, or one after Destroy, drops onReward without calling it and fires no event.
    if (!CanShowAd()) return;
    shown_ = true;
    auto self = shared_from_this();
    AdOverlay::Present(AdNetwork::Get(), unitId_, true, std::move(onReward),
                       [self] { self->onClosed.Invoke(); });
    onOpened.Invoke();
}

}  // namespace kemora
