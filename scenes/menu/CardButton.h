// A button that also reports the pointer entering and leaving it (the girl cards swell on
// pointing).
#pragma once
#include "engine/ui/Selectable.h"

namespace kemora {

class CardButton : public Button {
public:
    Event<> onEnter;
    Event<> onExit;
    void OnPointerEnter() override {
        Button::OnPointerEnter();
        onEnter.Invoke();
    }
    void OnPointerExit() override {
        Button::OnPointerExit();
        onExit.Invoke();
    }
};

}  // namespace kemora
