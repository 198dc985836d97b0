// A small label at the end of a progress bar showing the bar's maximum, so the goal of a run
// reads from its first moment (the score itself shows a bare "0" until the first point).
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class Slider;
class Text;

class SliderGoalLabel : public Component {
public:
    Ref<Slider> slider;
    Ref<Text> label;

protected:
    void LateUpdate() override;
};

}  // namespace kemora
