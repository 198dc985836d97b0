// Input gathered for one frame (keys as the Key enum of Key.h): keys and pointer buttons that went down or up this frame,
// what is held, the pointer position (screen pixels, origin top-left) and typed text.
#pragma once
#include <glm/glm.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/FrameEvents.h"
#include "engine/core/Key.h"

namespace kemora {

// A pointer event as the UI sees it (the platform's PointerEvent carries more).
struct PointerInput {
    enum class Kind { Down, Up, Move } kind;
    glm::vec2 position;
};

class InputState {
public:
    bool GetKeyDown(Key key) const { return down_.count(key) > 0; }
    bool GetKey(Key key) const { return held_.count(key) > 0; }
    bool GetKeyUp(Key key) const { return up_.count(key) > 0; }
    bool GetPointerDown() const { return pointerDown_; }
    bool GetPointer() const { return pointerHeld_; }
    bool GetPointerUp() const { return pointerUp_; }
    glm::vec2 pointerPosition() const { return pointer_; }
    const std::string& typedText() const { return text_; }
    // This frame's typing in order: text and Backspaces (key repeats included) as they came.
    const std::vector<TextEdit>& textEdits() const { return edits_; }
    float wheel() const { return wheel_; }  // wheel steps this frame, up positive
    const std::vector<PointerInput>& pointerEvents() const { return events_; }

    // A key press a widget acted on (Escape that closed a panel, Enter on a focused button):
    // later readers this frame no longer see it go down.
    void UseKey(Key key) { down_.erase(key); }
    // Whether this frame's pointer press landed on a widget that takes the pointer (told by the
    // event system as it hit-tests, before any click changes the screen).
    bool pointerTaken() const { return pointerTaken_; }
    void TakePointer() { pointerTaken_ = true; }

    // Fed by the platform (or a test) before the frame runs.
    void PressKey(Key key) { down_.insert(key); held_.insert(key); }
    void ReleaseKey(Key key) { up_.insert(key); held_.erase(key); }
    void PointerDown(glm::vec2 p) { pointer_ = p; pointerDown_ = pointerHeld_ = true; events_.push_back({PointerInput::Kind::Down, p}); }
    void PointerUp(glm::vec2 p) { pointer_ = p; pointerUp_ = true; pointerHeld_ = false; events_.push_back({PointerInput::Kind::Up, p}); }
    void PointerMove(glm::vec2 p) { pointer_ = p; events_.push_back({PointerInput::Kind::Move, p}); }
    void TypeText(const std::string& utf8) {
        if (utf8.empty()) return;
        text_ += utf8;
        if (!edits_.empty() && !edits_.back().erase) edits_.back().text += utf8;
        else edits_.push_back({false, utf8});
    }
    // One Backspace (a press or a repeat): it erases in its place among the typed text. The key
    // itself goes through PressKey like any other.
    void EraseBack() { edits_.push_back({true, {}}); }
    void Wheel(float steps) { wheel_ += steps; }
    // A frame of platform events: key presses (not their repeats), mouse and touch as one
    // pointer stream (window pixels), the typing in order, the wheel.
    void Feed(const FrameEvents& ev) {
        for (const KeyEvent& k : ev.keys) {
            if (k.repeat) continue;
            if (k.down) PressKey(k.key); else ReleaseKey(k.key);
        }
        for (const PointerEvent& p : ev.pointers) {
            const glm::vec2 pos(p.x, p.y);
            switch (p.phase) {
                case PointerPhase::Down: PointerDown(pos); break;
                case PointerPhase::Up: PointerUp(pos); break;
                case PointerPhase::Move: PointerMove(pos); break;
            }
        }
        for (const TextEdit& t : ev.edits) {
            if (t.erase) EraseBack();
            else TypeText(t.text);
        }
        if (ev.wheelY != 0) Wheel(ev.wheelY);
    }
    // End of frame: what happened this frame is forgotten, what is held stays.
    void EndFrame() {
        down_.clear();
        up_.clear();
        pointerDown_ = pointerUp_ = pointerTaken_ = false;
        text_.clear();
        edits_.clear();
        events_.clear();
        wheel_ = 0;
    }

private:
    std::set<Key> down_, held_, up_;
    bool pointerDown_ = false, pointerHeld_ = false, pointerUp_ = false, pointerTaken_ = false;
    glm::vec2 pointer_{0.0f};
    std::string text_;
    std::vector<TextEdit> edits_;
    float wheel_ = 0;
    std::vector<PointerInput> events_;
};

}  // namespace kemora
