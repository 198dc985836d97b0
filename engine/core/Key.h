// The keys the engine and game name. The core's input state keeps them; the platform's window
// turns its own key codes into them (anything else arrives as Key::Other with its SDL scancode).
#pragma once
#include <cstdint>

namespace kemora {

enum class Key : std::uint8_t {
    Other,
    Escape, Return, Space, Backspace, Tab, Delete, Insert,
    Left, Right, Up, Down, Home, End, PageUp, PageDown,
    Shift, Ctrl, Alt,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

}  // namespace kemora
