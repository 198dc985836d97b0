// This frame's input as plain data: pointer (mouse and touch unified), keys, text input, resize, quit.
// The platform's window fills it once per frame and the core's input state reads it
// (InputState::Feed): the data lives in the core, so the core knows no window and nothing
// below the window knows SDL.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Key.h"

namespace kemora {

enum class PointerPhase : std::uint8_t { Down, Up, Move };

// Mouse pointer id is 0 (button 1 left, 2 middle, 3 right); touches use 1 + finger index (button 1).
// Positions are window pixels, origin top-left.
struct PointerEvent {
    PointerPhase phase = PointerPhase::Move;
    int pointerId = 0;
    int button = 0;
    float x = 0;
    float y = 0;
};

struct KeyEvent {
    Key key = Key::Other;
    int scancode = 0;  // SDL_Scancode value, for keys outside the enum
    bool down = true;
    bool repeat = false;
};

// One step of typing in the order it came: committed text, or one Backspace (a press or each
// key repeat while it is held).
struct TextEdit {
    bool erase = false;
    std::string text;  // the committed UTF-8 text when not an erase
};

struct FrameEvents {
    bool quit = false;
    bool resized = false;        // window size changed this frame (sizes below are current)
    std::vector<PointerEvent> pointers;
    std::vector<KeyEvent> keys;
    std::string text;            // committed UTF-8 text typed this frame (SDL_TEXTINPUT)
    std::vector<TextEdit> edits; // the text above and every Backspace, in the order typed
    float wheelY = 0;            // mouse wheel turned this frame: up (away from the user) positive
    std::string composition;     // IME text being composed (SDL_TEXTEDITING), empty when none
    int compositionCursor = 0;
    bool compositionChanged = false;

    // Empties the lists but keeps their storage, so an idle frame allocates nothing.
    void Clear() {
        quit = false;
        resized = false;
        pointers.clear();
        keys.clear();
        text.clear();
        edits.clear();
        wheelY = 0;
        compositionChanged = false;
    }
    bool KeyDown(Key k) const {
        for (const KeyEvent& e : keys)
            if (e.key == k && e.down && !e.repeat) return true;
        return false;
    }
};

}  // namespace kemora
