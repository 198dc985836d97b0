// A banner of the local network: a strip at a screen corner (bottom-left for the game) on the
// ad network's canvas. It appears once loaded unless hidden; Hide and Show toggle it.
#pragma once
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"

namespace kemora {

class GameObject;

struct AdSize {
    float width = 320, height = 50;  // the standard banner, in canvas units
    static AdSize Banner() { return {}; }
};

enum class AdPosition { BottomLeft, Bottom, TopLeft, Top };

class BannerView {
public:
    BannerView(std::string unitId, AdSize size, AdPosition position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void LoadAd();
    void Show();
    void Hide();
    // Removes the strip; the view does nothing afterwards.
    void Destroy();

    bool loaded() const { return loaded_; }
    bool visible() const;
    // The strip's object, none before the first load answered.
    Ref<GameObject> strip() const { return strip_; }
    const std::string& unitId() const { return unitId_; }

    Event<> onLoaded;
    Event<const std::string&> onLoadFailed;

private:
    void Build();
    std::string unitId_;
    AdSize size_;
    AdPosition position_;
    bool loaded_ = false;
    bool hidden_ = false;
    bool destroyed_ = false;
    Ref<GameObject> strip_;
    std::shared_ptr<BannerView*> alive_;  // load answers check it: the view may be gone by then
};

}  // namespace kemora
