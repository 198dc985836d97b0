// Fill decisions, timed answers and the overlay canvas of the local ad network.
#include "engine/services/ads/AdNetwork.h"

#include <map>
#include <optional>
#include <regex>

#include "engine/core/Localization.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/services/ads/AdOverlay.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/RectTransform.h"

namespace kemora {

namespace {

Ref<AdNetwork> g_network;

// An unset optional or absent map entry means no override, so an explicit value of 0 still counts
// as one.
struct Overrides {
    std::optional<AdUnitFill> fill;
    std::map<std::string, AdUnitFill> units;
    std::optional<double> rewardedSeconds;
};

Overrides& O() {
    static Overrides o;
    return o;
}

}  // namespace

AdNetwork& AdNetwork::Get() {
    // The object is built once and kept across scene loads. It needs its Canvas, because canvas()
    // dereferences the component without a check.
    if (!g_network) {
        World& world = World::Current();
        GameObject* go = world.CreateObject("AdNetwork");
        world.DontDestroyOnLoad(go);
        go->AddComponent<RectTransform>();
        auto* canvas = go->AddComponent<Canvas>();
        canvas->sortingOrder = kSortingOrder;
        canvas->keepsClearOfBanner = false;  // the banner lives here
        g_network = go->AddComponent<AdNetwork>();
    }
    return *g_network;
}

void AdNetwork::Initialize(std::function<void()> onComplete) {
    // Only queued here; Update runs it, and skips an empty function.
    Get().nextFrame_.push_back(std::move(onComplete));
}

void AdNetwork::OverrideFill(AdUnitFill fill) { O().fill = fill; }
void AdNetwork::OverrideUnitFill(const std::string& unitId, AdUnitFill fill) { O().units[unitId] = fill; }
void AdNetwork::OverrideRewardedSeconds(double seconds) { O().rewardedSeconds = seconds; }
void AdNetwork::ClearOverrides() { O() = Overrides{}; }

bool AdNetwork::IsUnitId(const std::string& id) {
    static const std::regex form(R"(ca-app-pub-[0-9]{16}/[0-9]{10})");
    return std::regex_match(id, form);
}

// The first match wins: unit override, the unit's entry in the settings, general override, general
// setting. With a general override rate of 0 and a settings entry of 0.5 for one unit, that unit
// keeps 0.5 while unlisted units get 0.
AdUnitFill AdNetwork::FillFor(const std::string& unitId) {
    if (auto it = O().units.find(unitId); it != O().units.end()) return it->second;
    const ServicesConfig& c = ServicesConfig::Get();
    if (c.adUnits.count(unitId)) return c.FillFor(unitId);
    if (O().fill) return *O().fill;
    return c.adFill;
}

double AdNetwork::RewardedSeconds() {
    return O().rewardedSeconds ? *O().rewardedSeconds : ServicesConfig::Get().rewardedSeconds;
}

// The outcome is settled now and only delivered later by Update, so changing an override does not
// affect loads already pending.
void AdNetwork::RequestLoad(const std::string& unitId, LoadDone done) {
    Pending p;
    if (!IsUnitId(unitId)) {
        // Malformed ids answer at the next frame, as an unknown unit would from a real network.
        p.due = world().time().realtime;
        p.filled = false;
        p.error = "No fill: unknown ad unit";
    } else {
        AdUnitFill fill = FillFor(unitId);
        p.due = world().time().realtime + fill.loadSeconds;
        // Only a rate between 0 and 1 draws a random number; 0.25 fills when the draw is below
        // 0.25. Rates of 1 or more always fill, and 0 or less never do.
        p.filled = fill.fillRate >= 1.0 || (fill.fillRate > 0.0 && Random::value() < fill.fillRate);
        if (!p.filled) p.error = "No fill";
    }
    p.done = std::move(done);
    pending_.push_back(std::move(p));
}

Canvas& AdNetwork::canvas() const { return *GetComponent<Canvas>(); }

std::vector<AdOverlay*> AdNetwork::Overlays() const {
    std::vector<AdOverlay*> out;
    // Children that are not overlays, such as banner strips, are passed over, and so are objects
    // already marked destroyed.
    for (Transform* child : transform().children())
        if (auto* o = child->gameObject().GetComponent<AdOverlay>(); o && !child->gameObject().destroyed())
            out.push_back(o);
    return out;
}

AdOverlay* AdNetwork::TopOverlay() const {
    auto all = Overlays();
    return all.empty() ? nullptr : all.back();
}

void AdNetwork::Say(Text& label, const std::string& term, const std::string& fallback) {
    // A localized label follows a change of language like every other screen's.
    if (Localization::Has(term, Localization::currentLanguage()))
        LocalizedText::Apply(label, term);
    else
        label.text = fallback;
}

void AdNetwork::Update() {
    // Taken into a local first, so a callback that calls Initialize queues for the next Update
    // instead of changing the list being walked.
    auto starts = std::move(nextFrame_);
    nextFrame_.clear();
    for (auto& fn : starts)
        if (fn) fn();
    const double now = world().time().realtime;
    // Answers may start new loads: take the due ones out first.
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        // The small tolerance absorbs rounding in the sum of request time and load time. A load
        // asked for at 10.0 with 1.5 seconds is due at 11.5.
        if (it->due <= now + 1e-9) {
            due.push_back(std::move(*it));
            // erase returns the next element, so only the other branch advances. Loads due in the
            // same frame are answered in request order, not by due time.
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    // A load requested from one of these callbacks joins pending_ and waits for a later Update.
    for (auto& p : due)
        if (p.done) p.done(p.filled, p.error);
}

}  // namespace kemora
