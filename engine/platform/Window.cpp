// SDL2 window, GL context and event pump. Touch and mouse become one pointer stream; SDL's
// synthetic mouse-from-touch events are turned off so a tap is not reported twice.
#include "engine/platform/Window.h"

#include <SDL.h>

#include "engine/core/Log.h"

#include <epoxy/gl.h>

#include <cmath>

#if KEMORA_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace kemora {
namespace {

// Letters, digits and function keys are mapped by their offset, so Key must keep A to Z, Num0 to
// Num9 and F1 to F12 consecutive and in SDL's order. SDLK_c, for example, is 2 past SDLK_a and
// becomes Key::A + 2.
Key MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return Key(int(Key::A) + int(k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return Key(int(Key::Num0) + int(k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return Key(int(Key::F1) + int(k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Return;
        case SDLK_SPACE: return Key::Space;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_TAB: return Key::Tab;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_INSERT: return Key::Insert;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_PAGEUP: return Key::PageUp;
        case SDLK_PAGEDOWN: return Key::PageDown;
        // Left and right modifiers merge into one Key, as do the two Enter keys; only the scancode
        // queued beside it still tells them apart.
        case SDLK_LSHIFT: case SDLK_RSHIFT: return Key::Shift;
        case SDLK_LCTRL: case SDLK_RCTRL: return Key::Ctrl;
        case SDLK_LALT: case SDLK_RALT: return Key::Alt;
        default: return Key::Other;
    }
}

// Tries a desktop 3.3 core context first, then GLES 3.0 (phones, some drivers).
SDL_GLContext CreateContext(SDL_Window* window, bool& gles) {
    std::string coreError = "a browser offers WebGL 2 (OpenGL ES 3.0) only";
    SDL_GLContext ctx = nullptr;
#ifndef __EMSCRIPTEN__
    // SDL reads these attributes when the context is created, so they have to be set before the
    // call.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    ctx = SDL_GL_CreateContext(window);
    if (ctx) {
        gles = false;
        return ctx;
    }
    // Copied now because the second attempt can overwrite SDL's error text, and the final message
    // reports both reasons.
    coreError = SDL_GetError();
#endif
    // SDL keeps attributes between attempts, so all three are set again; a minor version of 3 left
    // from the first try would ask for ES 3.3, which does not exist.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    ctx = SDL_GL_CreateContext(window);
    if (ctx) {
        gles = true;
#ifndef __EMSCRIPTEN__
        Log::Warning("WINDOW: OpenGL 3.3 core unavailable (" + coreError + "), using OpenGL ES 3.0");
#endif
        return ctx;
    }
    Log::Error("WINDOW: cannot create an OpenGL 3.3 core or ES 3.0 context: " + coreError +
               " / " + SDL_GetError() + ". Run with --headless, or under a display with GL 3.3.");
    return nullptr;
}

}  // namespace

// Returns null, with the reason logged, when video, the window or the context fails; the window
// and the video subsystem opened so far are closed first. The Window object is built only once
// nothing more can fail.
std::unique_ptr<Window> Window::Create(const WindowConfig& config) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The opposite direction has to be off too, or a mouse click would also arrive as a finger
    // with its own pointer id.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Lets the input method show its own candidate list, which SDL otherwise suppresses.
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    // Read by SDL on Android and iOS as the window is made: either landscape way up, never upright.
    if (config.landscapeOnly) SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    // Pads are optional: without the subsystem the game still runs on keys and pointer.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log::Info(std::string("WINDOW: no game controller support: ") + SDL_GetError());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("WINDOW: SDL video init failed: ") + SDL_GetError());
        return nullptr;
    }
    // The framebuffer format is chosen as the window is made, so these requests come before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // With high DPI allowed, the drawable may have more pixels than the window has units, which is
    // why RefreshSizes keeps two sizes.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    // Desktop fullscreen keeps the display's current mode, so the size obtained can differ from
    // config.width and config.height.
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* sdlWindow = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                             SDL_WINDOWPOS_CENTERED, config.width, config.height,
                                             flags);
    if (!sdlWindow) {
        Log::Error(std::string("WINDOW: cannot open a window: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    bool gles = false;
    SDL_GLContext ctx = CreateContext(sdlWindow, gles);
    if (!ctx) {
        SDL_DestroyWindow(sdlWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_GL_MakeCurrent(sdlWindow, ctx);
    // Photos are uploaded no larger than the driver can hold as one texture (the app hands
    // this to the image codec).
    GLint maxTexture = 0;
    // GL calls need a current context, so this has to follow SDL_GL_MakeCurrent.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    if (config.vsync && SDL_GL_SetSwapInterval(1) != 0)
        Log::Info(std::string("WINDOW: vsync unavailable: ") + SDL_GetError());
    // Set explicitly because a driver may start with vsync on.
    if (!config.vsync) SDL_GL_SetSwapInterval(0);

    std::unique_ptr<Window> window(new Window());
    window->window_ = sdlWindow;
    window->context_ = ctx;
    window->gles_ = gles;
    window->maxTexture_ = maxTexture;
    window->events_.pointers.reserve(64);
    window->events_.keys.reserve(32);
    window->events_.text.reserve(64);
    // The window may not have the size asked for, so the real sizes are read before anyone uses
    // them.
    window->RefreshSizes();
    SDL_StopTextInput();  // SDL starts with text input on; widgets turn it on when focused
    return window;
}

// Teardown runs in reverse order of creation: the context needs its window, and the window needs
// the video subsystem.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// True means that SDL accepted the request, not that the window has already changed; PumpEvents
// picks up later changes while settleFrames_ counts down. On refusal the sizes stay as they were.
bool Window::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("WINDOW: fullscreen refused: ") + SDL_GetError());
        return false;
    }
    RefreshSizes();
    // The window manager carries the change out a little later (or, without one, never): the
    // size is read again over the next frames, and a change is reported as a resize.
    settleFrames_ = 90;
    return true;
}

bool Window::isFullscreen() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

// Reads the window size, in the units pointer events use, and the drawable size, in pixels.
void Window::RefreshSizes() {
    SDL_GetWindowSize(window_, &windowW_, &windowH_);
    SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_);
#if KEMORA_X11
    // SDL reports the size it asked for; the X server knows the size the window has.
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo fails unless the caller has filled in the version. The subsystem is
    // checked as well, because the x11 fields mean nothing when SDL runs on another backend such
    // as Wayland.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a) != 0 && a.width > 0 &&
            a.height > 0 && (a.width != windowW_ || a.height != windowH_)) {
            // The pixel ratio is taken before windowW_ and windowH_ are overwritten. If SDL
            // reports a 1280 wide window with a 2560 wide drawable and X reports 1920, kx is 2 and
            // the drawable becomes 3840 wide.
            const float kx = windowW_ > 0 ? float(drawableW_) / float(windowW_) : 1.0f;
            const float ky = windowH_ > 0 ? float(drawableH_) / float(windowH_) : 1.0f;
            windowW_ = a.width;
            windowH_ = a.height;
            drawableW_ = int(std::lround(float(a.width) * kx));
            drawableH_ = int(std::lround(float(a.height) * ky));
        }
    }
#endif
}

// Key::Other here means the button is ignored: PumpEvents drops it, whereas an unmapped keyboard
// key is still queued.
Key Window::PadKey(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::Right;
        case SDL_CONTROLLER_BUTTON_A: return Key::Space;
        case SDL_CONTROLLER_BUTTON_B: return Key::Escape;
        case SDL_CONTROLLER_BUTTON_START: return Key::Escape;
        default: return Key::Other;
    }
}

// Call once a frame and read the events before the next call, which clears them first. Stick
// positions and sizes live outside events_ and carry over between frames.
void Window::PumpEvents() {
    events_.Clear();
    if (settleFrames_ > 0) {
        --settleFrames_;
        // The old sizes are kept for comparison, so a late change counts as a resize even if SDL
        // sends no event for it.
        const int w = windowW_, h = windowH_, dw = drawableW_, dh = drawableH_;
        RefreshSizes();
        if (w != windowW_ || h != windowH_ || dw != drawableW_ || dh != drawableH_) events_.resized = true;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                events_.quit = true;
                break;
            case SDL_WINDOWEVENT:
                // One resize can produce both events; the second only reads the sizes again and
                // sets the same flag.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESIZED) {
                    RefreshSizes();
                    events_.resized = true;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // SDL marks mouse events made from touches with this id, so they are skipped here
                // even if the hint had no effect.
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                // The mouse is always pointer 0. Every pointer event is queued separately, so a
                // press and release within one frame both survive, in order.
                events_.pointers.push_back(
                    {e.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::Down : PointerPhase::Up, 0,
                     e.button.button, float(e.button.x), float(e.button.y)});
                break;
            case SDL_MOUSEWHEEL:
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                // Flipped scrolling reports the opposite sign, so it is turned back: a flipped -1
                // adds +1. Several notches in one frame add up.
                events_.wheelY += float(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                events_.pointers.push_back(
                    {PointerPhase::Move, 0, 0, float(e.motion.x), float(e.motion.y)});
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                PointerPhase phase = e.type == SDL_FINGERDOWN ? PointerPhase::Down
                                     : e.type == SDL_FINGERUP ? PointerPhase::Up
                                                              : PointerPhase::Move;
                // Finger ids are arbitrary 64-bit values; keep them small and never 0 (the mouse).
                int id = 1 + int(std::uint64_t(e.tfinger.fingerId) % 1000);
                // SDL gives finger positions as fractions of the window, so 0.5 in a 1280 wide
                // window becomes 640, matching mouse coordinates. Button 1 makes a finger look
                // like the left mouse button. With the formula above, finger 0 gets id 1 and
                // finger 1234 gets id 235.
                events_.pointers.push_back({phase, id, 1, e.tfinger.x * float(windowW_),
                                            e.tfinger.y * float(windowH_)});
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // The key follows the keyboard layout, while the scancode names the physical key.
                events_.keys.push_back({MapKey(e.key.keysym.sym), int(e.key.keysym.scancode),
                                        e.type == SDL_KEYDOWN, e.key.repeat != 0});
                // Every press of Backspace and every repeat of a held one erases a character,
                // in its place among the typed text.
                if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_BACKSPACE) events_.edits.push_back({true, {}});
                break;
            // Game controllers (SDL's mapping) drive the same keys: D-pad and left stick move,
            // A presses (Space, which is also the runner's jump), B goes back and Start pauses
            // (Escape).
            case SDL_CONTROLLERDEVICEADDED:
                // For this event, which is a device index, as both calls expect. SDL sends button
                // and axis events only for controllers that have been opened.
                if (SDL_IsGameController(e.cdevice.which)) SDL_GameControllerOpen(e.cdevice.which);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                const Key k = PadKey(e.cbutton.button);
                if (k != Key::Other) events_.keys.push_back({k, 0, e.type == SDL_CONTROLLERBUTTONDOWN, false});
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                if (e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX && e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) break;
                const bool x = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX;
                // A reference to the member, so the assignment at the end is remembered for the
                // next axis event.
                int& held = x ? stickX_ : stickY_;
                // Two thresholds stop a stick resting near the edge from flickering. From rest,
                // 9000 stays 0 and 17000 gives 1; falling back to 9000 keeps 1, and 7000 releases
                // it.
                const int now = e.caxis.value > 16000 ? 1 : e.caxis.value < -16000 ? -1 : held != 0 && std::abs(int(e.caxis.value)) > 8000 ? held : 0;
                // A moving stick sends many events, but only a change of direction or a release
                // becomes a key event.
                if (now == held) break;
                // SDL's vertical axis grows downwards, so a negative value is Up.
                auto keyOf = [x](int d) { return x ? (d < 0 ? Key::Left : Key::Right) : (d < 0 ? Key::Up : Key::Down); };
                // The old direction is released before the new one is pressed: a flick from right
                // to left queues Right up, then Left down.
                if (held != 0) events_.keys.push_back({keyOf(held), 0, false, false});
                if (now != 0) events_.keys.push_back({keyOf(now), 0, true, false});
                held = now;
                break;
            }
            case SDL_TEXTINPUT:
                events_.text += e.text.text;
                // Adjacent typed text joins the last edit unless that was an erase, which keeps
                // the order. Typing "ab", Backspace, "c" gives the edits "ab", erase, "c", while
                // events_.text holds "abc".
                if (!events_.edits.empty() && !events_.edits.back().erase) events_.edits.back().text += e.text.text;
                else events_.edits.push_back({false, e.text.text});
                // Committing ends any composition.
                if (!events_.composition.empty()) {
                    events_.composition.clear();
                    events_.compositionChanged = true;
                }
                break;
            case SDL_TEXTEDITING:
                // Each editing event carries the current composition, so it replaces the previous
                // one. It stays out of text and edits until the input method commits it.
                events_.composition = e.edit.text;
                events_.compositionCursor = e.edit.start;
                events_.compositionChanged = true;
                break;
            default:
                break;
        }
    }
}

// With vsync on, the swap may wait for the display, which then paces the frame loop.
void Window::Present() { SDL_GL_SwapWindow(window_); }

void Window::StartTextInput() { SDL_StartTextInput(); }

// A half-composed word is dropped rather than committed as typed text.
void Window::StopTextInput() {
    SDL_StopTextInput();
    events_.composition.clear();
}

bool Window::textInputActive() const { return SDL_IsTextInputActive() == SDL_TRUE; }

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

}  // namespace kemora
