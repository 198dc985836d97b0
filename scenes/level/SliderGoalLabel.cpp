// SliderGoalLabel: copies the bar's maximum into the label as a whole number.
#include "scenes/level/SliderGoalLabel.h"

#include <cmath>
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace kemora {

void SliderGoalLabel::LateUpdate() {
    Slider* s = slider.get();
    Text* t = label.get();
    if (!s || !t) return;
    std::string goal = std::to_string(static_cast<long>(std::lround(s->maxValue)));
    if (t->text != goal) t->text = goal;
}

}  // namespace kemora
