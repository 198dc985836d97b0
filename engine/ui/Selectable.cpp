// Widget behaviour: tints, toggle and slider values, text entry.
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Theme.h"

namespace kemora {

// The focus ring: a thick deep-rose outline on the widget's own face, put back as it was after.
void Selectable::SetFocusRing(bool on) {
    Image* g = dynamic_cast<Image*>(targetGraphic.get());
    // Returning when nothing changes protects the saved outline: a second call with true would
    // otherwise save the ring's own colour and width as the originals.
    if (on == focusRing_ || !g) {
        focusRing_ = on && g;
        return;
    }
    focusRing_ = on;
    if (on) {
        ringSavedColor_ = g->outlineColor;
        ringSavedWidth_ = g->outlineWidth;
        g->outlineColor = theme::kFocusRing;
        // At least 5 wide and at least 3 wider than before: a width of 0 becomes 5, a width of 4
        // becomes 7.
        g->outlineWidth = std::max(5.0f, ringSavedWidth_ + 3.0f);
    } else {
        g->outlineColor = ringSavedColor_;
        g->outlineWidth = ringSavedWidth_;
    }
}

// The order is the priority: disabled beats pressed, and pressed beats hover.
glm::vec4 Selectable::CurrentTint() const {
    if (!interactable) return disabledColor;
    if (pressed_) return pressedColor;
    if (hovered_) return highlightedColor;
    return normalColor;
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    // The check mark changes before the listeners run, so they see the new state.
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    if (Graphic* g = graphic.get()) g->gameObject().SetActive(on);
}

float Slider::normalizedValue() const {
    // An empty range gives 0 instead of dividing by zero. A reversed range works too: from 10 down
    // to 0, a value of 8 gives 0.2.
    return maxValue == minValue ? 0.0f : (value_ - minValue) / (maxValue - minValue);
}

void Slider::SetValueWithoutNotify(float v) {
    // The limits are sorted because std::clamp needs the lower one first, and minValue may be the
    // larger.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    value_ = v;
}

void Slider::SetValue(float v) {
    float before = value_;
    SetValueWithoutNotify(v);
    // Compares the stored values, so dragging on past an end of the range does not notify again.
    if (value_ != before) onValueChanged.Invoke(value_);
}

void Slider::SetFromPoint(glm::vec2 p) {
    auto* rt = GetComponent<RectTransform>();
    if (!rt || !IsInteractable()) return;
    LayoutRect r = rt->CanvasRect();
    float t = r.width > 0 ? std::clamp((p.x - r.x) / r.width, 0.0f, 1.0f) : 0.0f;
    SetValue(minValue + t * (maxValue - minValue));
}

void Slider::OnPointerDown(glm::vec2 p) {
    Selectable::OnPointerDown(p);
    SetFromPoint(p);
}
void Slider::OnDrag(glm::vec2 p) { SetFromPoint(p); }

void Slider::LateUpdate() {
    // Anchors are set afresh each frame, so a changed minValue or maxValue shows without a setter
    // call.
    float t = normalizedValue();
    if (RectTransform* f = fillRect.get()) {
        f->anchorMin = {0, 0};
        f->anchorMax = {t, 1};
        f->sizeDelta = {0, 0};
        f->anchoredPosition = {0, 0};
    }
    if (RectTransform* h = handleRect.get()) {
        h->anchorMin = {t, 0};
        h->anchorMax = {t, 1};
        h->anchoredPosition = {0, 0};
    }
}

namespace {
Ref<InputField> g_focused;

size_t Utf8Length(const std::string& s) {
    size_t n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter
    // counts once.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}
void PopUtf8(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        // Drops continuation bytes until the character's first byte has gone too.
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}
}  // namespace

InputField* InputField::focused() { return g_focused.get(); }

void InputField::SetText(const std::string& t) {
    if (t == text_) return;
    text_ = t;
    Refresh();
    onValueChanged.Invoke(text_);
}

void InputField::OnPointerClick() {
    if (!IsInteractable()) return;
    // The other field must end its edit before this one is recorded, because its Deactivate clears
    // g_focused.
    if (InputField* other = g_focused.get(); other && other != this) other->Deactivate();
    focused_ = true;
    g_focused = this;
}

void InputField::Deactivate() {
    if (!focused_) return;
    // Focus is cleared before the listeners run, so a Deactivate call from one of them returns at
    // once.
    focused_ = false;
    if (g_focused.get() == this) g_focused = nullptr;
    onEndEdit.Invoke(text_);
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    Deactivate();
}

void InputField::Update() {
    if (!focused_) return;
    InputState& in = world().input();
    // Edits gather in a copy, so listeners hear of a frame's typing at most once.
    std::string t = text_;
    // Text and Backspaces in the order typed: each Backspace (and each repeat of a held one)
    // erases one character.
    for (const TextEdit& e : in.textEdits()) {
        if (e.erase) {
            PopUtf8(t);
            continue;
        }
        for (size_t i = 0; i < e.text.size();) {
            // Append whole UTF-8 characters while under the limit.
            unsigned char c = static_cast<unsigned char>(e.text[i]);
            // The first byte tells the length of the character: below 0x80 one byte, 110xxxxx two,
            // 1110xxxx three, otherwise four.
            size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
            if (characterLimit > 0 && Utf8Length(t) >= static_cast<size_t>(characterLimit)) break;
            t += e.text.substr(i, len);
            i += len;
        }
    }
    // Stored before the key check, so onEndEdit receives what was typed in the same frame as
    // Return.
    SetText(t);
    if (in.GetKeyDown(Key::Return) || in.GetKeyDown(Key::Escape)) Deactivate();
}

void InputField::Refresh() {
    if (Text* tc = textComponent.get()) tc->text = text_;
    if (Text* ph = placeholder.get()) ph->gameObject().SetActive(text_.empty());
}

}  // namespace kemora
