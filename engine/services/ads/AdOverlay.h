// One full-screen ad on the ad network's canvas: a dark panel with the unit's house ad, a close
// button and, for rewarded ads, a countdown. A rewarded ad grants its reward when the countdown
// (real time) reaches zero; closing earlier grants nothing. Closing removes the overlay.
#pragma once
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class AdNetwork;
class Button;
class Text;

class AdOverlay : public Component {
public:
    // Builds the overlay on top of the network's canvas and shows it.
    static AdOverlay* Present(AdNetwork& network, const std::string& unitId, bool rewarded,
                              std::function<void()> onReward, std::function<void()> onClosed);

    bool rewarded() const { return rewarded_; }
    bool earned() const { return earned_; }
    const std::string& unitId() const { return unitId_; }
    Ref<Button> closeButton;
    Ref<Text> countdown;  // rewarded ads only
    // Same as a click on the close button.
    void Close();

protected:
    void Update() override;

private:
    void Tick();
    std::string unitId_;
    bool rewarded_ = false;
    bool earned_ = false;
    bool closed_ = false;
    double watchSeconds_ = 0;
    double shownAt_ = 0;
    std::function<void()> onReward_;
    std::function<void()> onClosed_;
};

}  // namespace kemora
