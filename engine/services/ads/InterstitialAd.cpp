// Interstitial load and show on the local ad network.
#include "engine/services/ads/InterstitialAd.h"

#include "engine/services/ads/AdNetwork.h"
#include "engine/services/ads/AdOverlay.h"

namespace kemora {

// Turns a filled load answer into a new ad owned by a shared_ptr, and shows that ad once as an
// overlay without a reward.
void InterstitialAd::Load(const std::string& unitId, LoadCallback done) {
    AdNetwork::Get().RequestLoad(unitId, [unitId, done](bool filled, const std::string& error) {
        if (!done) return;
        if (filled) done(std::make_shared<InterstitialAd>(unitId), "");
        else done(nullptr, error);
    });
}

void InterstitialAd::Show() {
    if (!CanShowAd()) return;
    shown_ = true;
    // Needs an ad owned by a shared_ptr, as Load makes it; otherwise shared_from_this throws.
    auto self = shared_from_this();
    AdOverlay::Present(AdNetwork::Get(), unitId_, false, nullptr, [self] { self->onClosed.Invoke(); });
    onOpened.Invoke();
}

}  // namespace kemora
