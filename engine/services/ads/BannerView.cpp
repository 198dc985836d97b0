// The banner strip and its load on the local ad network.
#include "engine/services/ads/BannerView.h"

#include "engine/core/World.h"
#include "engine/services/ads/AdNetwork.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace kemora {

// Loads a banner through the ad network and shows it as a strip of fixed size at a screen edge.
// LoadAd asks for a fill, and a filled answer builds the strip, which starts active unless Hide
// came first. Show and Hide record the wish in hidden_ at any time, so they also count before the
// strip exists. Destroy is final: later answers and loads are ignored.
BannerView::BannerView(std::string unitId, AdSize size, AdPosition position)
    : unitId_(std::move(unitId)), size_(size), position_(position),
      alive_(std::make_shared<BannerView*>(this)) {}

BannerView::~BannerView() {
    *alive_ = nullptr;
    Destroy();
}

void BannerView::LoadAd() {
    if (destroyed_) return;
    // The request can outlive the view, so it holds a weak pointer to a shared cell that the
    // destructor sets to null, not the view itself.
    std::weak_ptr<BannerView*> alive = alive_;
    AdNetwork::Get().RequestLoad(unitId_, [alive](bool filled, const std::string& error) {
        auto p = alive.lock();
        if (!p || !*p || (*p)->destroyed_) return;
        BannerView& view = **p;
        if (!filled) {
            view.onLoadFailed.Invoke(error);
            return;
        }
        view.loaded_ = true;
        // Built before onLoaded fires, so a listener already finds the strip.
        view.Build();
        view.onLoaded.Invoke();
    });
}

void BannerView::Build() {
    // A repeated load keeps the first strip and only applies the hidden flag again.
    if (strip_) {
        strip_->SetActive(!hidden_);
        return;
    }
    AdNetwork& net = AdNetwork::Get();
    GameObject* go = net.world().CreateObject("Banner", &net.transform());
    auto* rt = go->AddComponent<RectTransform>();
    glm::vec2 corner = position_ == AdPosition::BottomLeft ? glm::vec2(0, 0)
                       : position_ == AdPosition::Bottom   ? glm::vec2(0.5f, 0)
                       : position_ == AdPosition::TopLeft  ? glm::vec2(0, 1)
                                                           : glm::vec2(0.5f, 1);
    // One point serves as anchors and pivot, so the strip lies inside the screen: for Bottom, a
    // 320-wide strip reaches 160 to each side of the centre.
    rt->anchorMin = rt->anchorMax = rt->pivot = corner;
    rt->sizeDelta = {size_.width, size_.height};
    auto* img = go->AddComponent<Image>();
    img->color = {0.98f, 0.93f, 0.96f, 1};
    GameObject* label = net.world().CreateObject("Label", &go->transform());
    label->AddComponent<RectTransform>()->Stretch();
    auto* t = label->AddComponent<Text>();
    net.Say(*t, "AD_Banner", "Ad · Kemora");  // follows a change of language
    t->fontSize = 20;
    t->color = {0.35f, 0.1f, 0.25f, 1};
    strip_ = go;
    go->SetActive(!hidden_);
    // While the strip is active the screen canvases lay out above it (captions, answers, HUD).
    Canvas::SetBottomReserver(Ref<RectTransform>(rt));
}

void BannerView::Show() {
    hidden_ = false;
    if (strip_ && !destroyed_) strip_->SetActive(true);
}

void BannerView::Hide() {
    hidden_ = true;
    if (strip_) strip_->SetActive(false);
}

void BannerView::Destroy() {
    destroyed_ = true;
    if (GameObject* go = strip_.get(); go && !go->destroyed()) go->world().Destroy(go);
    strip_ = nullptr;
}

bool BannerView::visible() const {
    return !destroyed_ && strip_ && strip_->activeSelf();
}

}  // namespace kemora
