// The windowed loop: SDL window events feed the world's input, the world steps by real time.
#include <SDL.h>

#include "app/App.h"
#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/render/Screen.h"

namespace kemora {

namespace {
void FeedInput(const FrameEvents& ev, InputState& in) {
    for (const KeyEvent& k : ev.keys) {
        if (k.repeat) continue;
        if (k.down) in.PressKey(k.key); else in.ReleaseKey(k.key);
    }
    for (const PointerEvent& p : ev.pointers) {
        glm::vec2 pos(p.x, p.y);
        switch (p.phase) {
            case PointerPhase::Down: in.PointerDown(pos); break;
            case PointerPhase::Up: in.PointerUp(pos); break;
            case PointerPhase::Move: in.PointerMove(pos); break;
        }
    }
    if (!ev.text.empty()) in.TypeText(ev.text);
}
}  // namespace

int App::RunWindowed() {
    auto window = Window::Create({});
    if (!window) {
        Log::Error("APP: no window could be opened; run with --headless on machines without a display");
        return 1;
    }
    Screen::SetSize(window->windowWidth(), window->windowHeight());
    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    while (!world_->quitRequested()) {
        window->PumpEvents();
        if (window->events().quit) break;
        Screen::SetSize(window->windowWidth(), window->windowHeight());
        FeedInput(window->events(), world_->input());
        Uint64 now = SDL_GetPerformanceCounter();
        world_->Step(static_cast<double>(now - last) / freq);
        last = now;
        window->Present();
        if (CheckWatchers()) break;
        if (options_.seconds && world_->time().realtime >= *options_.seconds) break;
    }
    return exitStatus_;
}

}  // namespace kemora
