// Interactive widgets: Button, Slider, Toggle and InputField, fed by the EventSystem's
// pointer events. A widget reacts only when interactable and active in the hierarchy.
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/RenderRegistry.h"
#include "engine/ui/Graphic.h"

namespace kemora {

// Receives pointer events routed by the EventSystem to the topmost raycast target and up
// its parents to the first handler.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerEnter() {}
    virtual void OnPointerExit() {}
    virtual void OnPointerDown(glm::vec2 /*canvasPoint*/) {}
    virtual void OnPointerUp() {}
    virtual void OnPointerClick() {}
    virtual void OnDrag(glm::vec2 /*canvasPoint*/) {}
};

// A list of callbacks, like a scene-bound event.
template <class... Args>
class Event {
public:
    void AddListener(std::function<void(Args...)> fn) { listeners_.push_back(std::move(fn)); }
    void RemoveAllListeners() { listeners_.clear(); }
    void Invoke(Args... args) {
        auto copy = listeners_;  // a listener may change the list
        for (auto& fn : copy) fn(args...);
    }
    size_t count() const { return listeners_.size(); }

private:
    std::vector<std::function<void(Args...)>> listeners_;
};

class Selectable : public Component, public PointerHandler {
public:
    Selectable() { RenderRegistry<Selectable>::Add(this); }  // the scene renderer reads the tints
    ~Selectable() override { RenderRegistry<Selectable>::Remove(this); }
    bool interactable = true;
    Ref<Graphic> targetGraphic;
    glm::vec4 normalColor{1.0f};
    glm::vec4 highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    glm::vec4 pressedColor{0.85f, 0.85f, 0.85f, 1.0f};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    // Keyboard and pad focus: the widget a key first lands on in its screen (a dialog's safe
    // choice), and whether the focus ring is on it now.
    bool defaultFocus = false;
    bool focusRing() const { return focusRing_; }
    void SetFocusRing(bool on);
    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    // The tint the widget's look has now (normal, hover, pressed, disabled).
    glm::vec4 CurrentTint() const;
    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }

    void OnPointerEnter() override { hovered_ = true; }
    void OnPointerExit() override { hovered_ = false; pressed_ = false; }
    void OnPointerDown(glm::vec2) override { pressed_ = IsInteractable(); }
    void OnPointerUp() override { pressed_ = false; }

protected:
    void OnDisable() override { hovered_ = pressed_ = false; }
    bool hovered_ = false, pressed_ = false;
    bool focusRing_ = false;
    glm::vec4 ringSavedColor_{0.0f};
    float ringSavedWidth_ = 0;
};

class Button : public Selectable {
public:
    Event<> onClick;
    void OnPointerClick() override {
        if (IsInteractable()) onClick.Invoke();
    }
};

class Toggle : public Selectable {
public:
    Event<bool> onValueChanged;
    Ref<Graphic> graphic;  // the check mark, shown when on
    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick() override {
        if (IsInteractable()) SetIsOn(!isOn_);
    }

private:
    bool isOn_ = false;
};

class Slider : public Selectable {
public:
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    Event<float> onValueChanged;
    Ref<RectTransform> fillRect;    // stretched from the left to the value
    Ref<RectTransform> handleRect;  // placed at the value
    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void OnPointerDown(glm::vec2 p) override;
    void OnDrag(glm::vec2 p) override;

protected:
    void LateUpdate() override;

private:
    void SetFromPoint(glm::vec2 p);
    float value_ = 0;
};

class InputField : public Selectable {
public:
    Ref<Text> textComponent;
    Ref<Text> placeholder;
    int characterLimit = 0;  // 0: no limit (in characters, not bytes)
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    const std::string& text() const { return text_; }
    void SetText(const std::string& t);
    bool isFocused() const { return focused_; }
    void OnPointerClick() override;
    void Deactivate();
    static InputField* focused();  // the field taking typed text, if any

protected:
    void Update() override;
    void OnDisable() override;

private:
    void Refresh();
    std::string text_;
    bool focused_ = false;
};

}  // namespace kemora
