// Widgets and timing of a full-screen ad.
#include "engine/services/ads/AdOverlay.h"

#include <cmath>

#include "engine/core/Localization.h"
#include "engine/core/World.h"
#include "engine/services/ads/AdNetwork.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace kemora {

namespace {

// Builds a full-screen ad as a tree of widgets under the network's object and runs it until it is
// closed. Present creates the root, the labels and the close button and stores the callbacks and
// the start time; Update then ticks the countdown of a rewarded ad. The flags earned_ and closed_
// let the reward and the closed callback run at most once, and a close before the countdown ends
// drops the reward.
std::string RewardIn(double seconds) {
    return Localization::GetNumbered("AD_Reward in {n} s", static_cast<long>(std::ceil(seconds)), "Reward in {n} s");
}

GameObject* Child(GameObject& parent, const char* name) {
    GameObject* go = parent.world().CreateObject(name, &parent.transform());
    go->AddComponent<RectTransform>();
    return go;
}

// Both anchors sit on one point, so sizeDelta is the real size of the box: {800, 60} at 80% of the
// height for the top label.
Text* AddText(GameObject& parent, const char* name, const std::string& text, float size,
              glm::vec2 anchor, glm::vec2 box) {
    GameObject* go = Child(parent, name);
    auto* rt = go->GetComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->sizeDelta = box;
    auto* t = go->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = {1, 1, 1, 1};
    return t;
}

}  // namespace

AdOverlay* AdOverlay::Present(AdNetwork& network, const std::string& unitId, bool rewarded,
                              std::function<void()> onReward, std::function<void()> onClosed) {
    GameObject* root = Child(network.gameObject(), rewarded ? "RewardedAd" : "InterstitialAd");
    root->GetComponent<RectTransform>()->Stretch();
    auto* bg = root->AddComponent<Image>();
    bg->color = {0.05f, 0.05f, 0.08f, 0.96f};  // a raycast target: the game below gets no clicks

    auto* overlay = root->AddComponent<AdOverlay>();
    overlay->unitId_ = unitId;
    overlay->rewarded_ = rewarded;
    overlay->watchSeconds_ = rewarded ? AdNetwork::RewardedSeconds() : 0;
    overlay->shownAt_ = network.world().time().realtime;
    overlay->onReward_ = std::move(onReward);
    overlay->onClosed_ = std::move(onClosed);

    // The texts are terms of the text tables, in English for a game run without them.
    if (rewarded)
        network.Say(*AddText(*root, "Label", "", 28, {0.5f, 0.8f}, {800, 60}), "AD_Rewarded", "Rewarded ad");
    else
        network.Say(*AddText(*root, "Label", "", 28, {0.5f, 0.8f}, {800, 60}), "AD_Advertisement", "Advertisement");
    network.Say(*AddText(*root, "HouseAd", "", 44, {0.5f, 0.55f}, {1000, 120}), "AD_House",
                "Kemora — a love story in 34 levels");
    if (rewarded) overlay->countdown = AddText(*root, "Countdown", "", 32, {0.5f, 0.3f}, {800, 60});

    GameObject* close = Child(*root, "Close");
    auto* crt = close->GetComponent<RectTransform>();
    // With anchor and pivot both in the top-right corner, the button covers 24 to 96 units in from
    // the top and right edges.
    crt->anchorMin = crt->anchorMax = {1, 1};
    crt->pivot = {1, 1};
    crt->anchoredPosition = {-24, -24};
    crt->sizeDelta = {72, 72};
    auto* cimg = close->AddComponent<Image>();
    cimg->color = {1, 1, 1, 0.9f};
    cimg->circle = true;
    auto* button = close->AddComponent<Button>();
    button->targetGraphic = cimg;
    AddText(*close, "X", "✕", 36, {0.5f, 0.5f}, {72, 72})->color = {0.1f, 0.1f, 0.1f, 1};
    // The listener holds a Ref and tests it, so a click that comes after the overlay is gone does
    // nothing.
    Ref<AdOverlay> self = overlay;
    button->onClick.AddListener([self] {
        if (self) self->Close();
    });
    overlay->closeButton = button;
    // The reward is granted from Update only, so a caller's own work around Show comes first.
    if (rewarded) overlay->countdown->text = RewardIn(overlay->watchSeconds_);
    return overlay;
}

void AdOverlay::Close() {
    if (closed_) return;
    closed_ = true;
    // Moved to a local, so the callback and what it captures don't depend on the member while the
    // object is being destroyed.
    auto closed = std::move(onClosed_);
    onReward_ = nullptr;
    world().Destroy(&gameObject());
    if (closed) closed();
}

void AdOverlay::Update() { Tick(); }

void AdOverlay::Tick() {
    if (!rewarded_ || closed_) return;
    // Measured from the start time, not summed per frame. With 5 s to watch and 0.8 s gone, left
    // is 4.2 and the label says 5; it says 1 until the end.
    const double left = watchSeconds_ - (world().time().realtime - shownAt_);
    if (!earned_ && left <= 1e-9) {
        earned_ = true;
        // From here Say keeps the label; earned_ stops the code below from writing a number over
        // it.
        if (countdown) AdNetwork::Get().Say(*countdown, "AD_Reward earned", "Reward earned — close the ad");
        // The local keeps the function alive while it runs, even if it calls Close, which clears
        // onReward_.
        if (auto reward = std::move(onReward_)) reward();
        return;
    }
    if (!earned_ && countdown)
        countdown->text = RewardIn(left);  // each frame, so it follows a change of language
}

}  // namespace kemora
