// The local ad network behind the game's ads: SDK start-up, fill decisions and the screen the
// ads appear on. A unit id decides the fill: only well-formed ids ("ca-app-pub-" + 16 digits +
// "/" + 10 digits) can fill, after a load time and with a fill rate (services.json "ads", or a
// test override); anything else fails to load. Every answer arrives on the main loop.
// The network lives on a persistent object whose high-order canvas holds the ad overlays.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/services/ServicesConfig.h"

namespace kemora {

class Canvas;
class AdOverlay;
class Text;

class AdNetwork : public Component {
public:
    static constexpr int kSortingOrder = 30000;

    // The network of the current world, made on first use.
    static AdNetwork& Get();
    // SDK start-up; the completion runs on the main loop at the next frame.
    static void Initialize(std::function<void()> onComplete);

    // Test controls, taking precedence over services.json until cleared.
    static void OverrideFill(AdUnitFill fill);
    static void OverrideUnitFill(const std::string& unitId, AdUnitFill fill);
    static void OverrideRewardedSeconds(double seconds);
    static void ClearOverrides();

    static bool IsUnitId(const std::string& id);
    static AdUnitFill FillFor(const std::string& unitId);
    static double RewardedSeconds();

    // Answers after the unit's load time (real time): filled, or an error text.
    using LoadDone = std::function<void(bool filled, const std::string& error)>;
    void RequestLoad(const std::string& unitId, LoadDone done);
    std::size_t pendingLoads() const { return pending_.size(); }

    Canvas& canvas() const;
    // Full-screen ads on screen now, oldest first (the last one is on top).
    std::vector<AdOverlay*> Overlays() const;
    // The topmost full-screen ad, or none.
    AdOverlay* TopOverlay() const;
    // Shows a term of the text tables ("AD_...") on a label of the network's screens, in the
    // current language and again whenever it changes (a LocalizedText); the English fallback
    // without tables.
    void Say(Text& label, const std::string& term, const std::string& fallback);

protected:
    void Update() override;

private:
    struct Pending {
        double due;
        bool filled;
        std::string error;
        LoadDone done;
    };
    std::vector<Pending> pending_;
    std::vector<std::function<void()>> nextFrame_;
};

}  // namespace kemora
