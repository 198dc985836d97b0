// The desktop/phone window: an SDL2 window with an OpenGL 3.3 core context, vsync, and an event pump
// that turns SDL events into this frame's FrameEvents.
//
//   auto window = Window::Create({});        // nullptr (and an error line) when no display / no GL 3.3
//   while (!window->events().quit) {
//       window->PumpEvents();                 // fills events() for this frame
//       ... renderer.BeginFrame(window->drawableWidth(), window->drawableHeight(), clear) ...
//       window->Present();                    // swaps buffers
//   }
//
// Sizes: windowWidth/Height are in window (pointer) pixels; drawableWidth/Height are framebuffer
// pixels (larger on HiDPI screens). pixelScale() = drawable / window.
#pragma once
#include <memory>
#include <string>

#include "engine/core/FrameEvents.h"

struct SDL_Window;

namespace kemora {

struct WindowConfig {
    std::string title = "Kemora";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    bool vsync = true;
    bool hidden = false;  // tests and benchmarks may keep the window off screen
    bool fullscreen = false;  // desktop-sized borderless fullscreen
    bool landscapeOnly = false;  // phone builds: the device keeps the game in landscape
};

class Window {
public:
    static std::unique_ptr<Window> Create(const WindowConfig& config);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Reads every pending SDL event into events(), replacing last frame's.
    void PumpEvents();
    const FrameEvents& events() const { return events_; }
    void Present();

    void StartTextInput();
    void StopTextInput();
    bool textInputActive() const;

    int windowWidth() const { return windowW_; }
    int windowHeight() const { return windowH_; }
    int drawableWidth() const { return drawableW_; }
    int drawableHeight() const { return drawableH_; }
    float pixelScale() const { return windowW_ > 0 ? float(drawableW_) / float(windowW_) : 1.0f; }
    void SetTitle(const std::string& title);
    // Borderless fullscreen at the desktop's size, or back to the window; false when refused.
    bool SetFullscreen(bool on);
    bool isFullscreen() const;
    // True when the context is OpenGL ES (phones); shaders then use the "#version 300 es" prefix.
    bool isGles() const { return gles_; }
    // The driver's largest texture side (GL_MAX_TEXTURE_SIZE); whoever uploads photos caps them by it.
    int maxTextureSize() const { return maxTexture_; }

    // The key a game-controller button stands for (Key::Other: none).
    static Key PadKey(int button);

private:
    Window() = default;
    void RefreshSizes();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    FrameEvents events_;
    int stickX_ = 0, stickY_ = 0;  // the left stick's held direction per axis (-1, 0, 1)
    int windowW_ = 0, windowH_ = 0, drawableW_ = 0, drawableH_ = 0;
    int settleFrames_ = 0;  // frames after a fullscreen change in which the size is read again
    bool gles_ = false;
    int maxTexture_ = 0;
};

}  // namespace kemora
