// A rewarded ad of the local network: loaded for a unit id, shown once as a full-screen overlay
// with a countdown; the reward callback runs only when the countdown ran out before the player
// closed the ad. Events and the reward arrive on the main loop.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/ui/Selectable.h"

namespace kemora {

class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
public:
    using LoadCallback = std::function<void(std::shared_ptr<RewardedAd> ad, const std::string& error)>;
    static void Load(const std::string& unitId, LoadCallback done);

    bool CanShowAd() const { return !shown_ && !destroyed_; }
    // Shows the ad; onReward runs when the player has watched it to the end.
    void Show(std::function<void()> onReward);
    void Destroy() { destroyed_ = true; }

    const std::string& unitId() const { return unitId_; }
    Event<> onOpened;
    Event<> onClosed;

    explicit RewardedAd(std::string unitId) : unitId_(std::move(unitId)) {}

private:
    std::string unitId_;
    bool shown_ = false;
    bool destroyed_ = false;
};

}  // namespace kemora
