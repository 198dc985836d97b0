// A milestone marker on the mini-game's progress bar: shows its first look until the moving
// rectangle (avatar) overlaps its own (emoji), then turns into a heart with a pop and a sound.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"

namespace kemora {

class Animator;

class HeartSlider : public Component {
public:
    Ref<GameObject> tucOb;
    Ref<GameObject> tymOb;
    Ref<Animator> amin;
    Ref<Animator> aminHead;
    bool isShowHeart = false;
    Ref<RectTransform> avatar;
    Ref<RectTransform> emoji;

    void Ative();
    static bool IsOverlapping(const RectTransform& a, const RectTransform& b);
    static LayoutRect GetWorldRect(const RectTransform& rt);
    void OnCollisionEnter2D(const Collision2D& c) override;

protected:
    void Update() override;

private:
    Routine EntrancePop();
    Routine HeartPop();
};

}  // namespace kemora
