// An interstitial ad of the local network: loaded for a unit id, shown once as a full-screen
// overlay with a close button. Its opened and closed events fire on the main loop.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"

namespace kemora {

class AdOverlay;

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
public:
    // The callback gets the ad, or null and an error text.
    using LoadCallback = std::function<void(std::shared_ptr<InterstitialAd> ad, const std::string& error)>;
    static void Load(const std::string& unitId, LoadCallback done);

    // Loaded, not shown yet and not destroyed.
    bool CanShowAd() const { return !shown_ && !destroyed_; }
    void Show();
    // Forgets the ad; an overlay on screen stays until it is closed. (The overlay holds the ad
    // while it is on screen, so the closed event fires even when no one else keeps it.)
    void Destroy() { destroyed_ = true; }

    const std::string& unitId() const { return unitId_; }
    Event<> onOpened;
    Event<> onClosed;

    explicit InterstitialAd(std::string unitId) : unitId_(std::move(unitId)) {}

private:
    std::string unitId_;
    bool shown_ = false;
    bool destroyed_ = false;
};

}  // namespace kemora
