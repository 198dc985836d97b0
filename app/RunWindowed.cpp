// The windowed loop: SDL window events feed the world's input, the world steps by real time and
// its render hook draws the scene through OpenGL; then the frame is presented, paced to 60 fps.
// Also the run's audio device and the --screenshot-after capture.
#include <algorithm>
#include <SDL.h>

#include <chrono>
#include <cmath>
#include <string>

#include "app/App.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/platform/GLRenderer.h"
#include "engine/platform/TextRenderer.h"
#include "engine/platform/Window.h"
#include "engine/services/ImageCodec.h"
#include "engine/draw/SceneRenderer.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Screen.h"
#include "engine/ui/Selectable.h"
#include "game/personal/Setting.h"

namespace kemora {

namespace {

// Taken when the program is loaded: the reference for "time to the first frame".
const auto kProcessStart = std::chrono::steady_clock::now();


// "1920x1080" -> the size; anything else (or out of 320..7680 x 240..4320) is refused.
bool ParseWindowSize(const std::string& text, int& w, int& h) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    try {
        size_t a = 0, b = 0;
        w = std::stoi(text.substr(0, x), &a);
        h = std::stoi(text.substr(x + 1), &b);
        if (a != x || b != text.size() - x - 1) return false;
    } catch (...) {
        return false;
    }
    return w >= 320 && w <= 7680 && h >= 240 && h <= 4320;
}

struct Screenshot {
    double after = -1;  // seconds; < 0: none asked
    std::string file;
    bool done = false;
};

Screenshot ParseScreenshot(const Options& options) {
    Screenshot s;
    auto v = options.Pair("screenshot-after");
    if (!v) return s;
    const std::string& seconds = v->first;
    s.file = v->second;
    try {
        s.after = std::stod(seconds);
    } catch (...) {
        s.after = -1;
    }
    if (s.after < 0 || s.file.empty()) {
        Log::Warning("APP: --screenshot-after takes seconds and a file, e.g. --screenshot-after 2 shot.png");
        s.after = -1;
    }
    return s;
}

// Opens the platform's text input (and its input method) while a text field has the focus, with
// the candidate window placed at the field.
// A phone build in a portrait window (a desktop run with --platform android): the device would
// turn the game to landscape; here the landscape layout shows whole (nothing reflows). Said once.
void NoteLockedPortrait() {
    static bool said = false;
    if (said || !Screen::landscapeLocked() || Screen::height() <= Screen::width()) return;
    said = true;
    Log::Info("APP: phone builds lock landscape; the " + std::to_string(Screen::width()) + "x" +
              std::to_string(Screen::height()) + " portrait window keeps the landscape layout (a phone turns the game)");
}

void FollowTextFocus(Window& window, const SceneRenderer& scene) {
    InputField* field = InputField::focused();
    if (field && !window.textInputActive()) {
        window.StartTextInput();
        Rect r;
        if (Text* t = field->textComponent.get(); t && scene.PixelRect(*t, r)) {
            float k = window.pixelScale();
            SDL_Rect area{int(r.x / k), int(r.y / k), int(r.w / k), int(r.h / k)};
            SDL_SetTextInputRect(&area);
        }
    } else if (!field && window.textInputActive()) {
        window.StopTextInput();
    }
}

}  // namespace

void App::OpenAudio() {
    // Every run starts on a silent device. Windowed runs move to the sound card once the first
    // frame is on screen (OpenSoundCard): probing audio drivers can take a tenth of a second.
    // Headless nobody listens: a low mixing rate keeps clip conversion and mixing cheap while
    // voices still start, layer and end on time.
    if (!audio_) audio_ = std::make_unique<NullAudioDevice>(options_.headless ? 8000 : 44100);
    AudioSystem::SetDevice(audio_.get());
}

void App::OpenSoundCard() {
    // The silent device's mixer (and the menu music already playing on it) moves to the card.
    if (!audio_ || !audio_->IsNull()) return;
    if (auto card = SdlAudioDevice::OpenTakingOver(*audio_)) {
        audio_ = std::move(card);
        AudioSystem::SetDevice(audio_.get());
    }
}

int App::RunWindowed() {
    WindowConfig config;
    if (auto size = options_.Text("window")) {
        if (!ParseWindowSize(*size, config.width, config.height)) {
            Log::Warning("APP: --window takes a size such as 1920x1080; opening at 1280x720");
            config.width = 1280;
            config.height = 720;
        }
    }
    config.fullscreen = options_.Has("fullscreen") || Prefs::GetInt(Setting::kFullscreenKey) != 0;
    config.landscapeOnly = Screen::landscapeLocked();
    auto window = Window::Create(config);
    if (!window) {
        Log::Error("APP: no window could be opened; run with --headless on machines without a display");
        return 1;
    }
    ImageCodec::SetDriverMaxTextureSize(window->maxTextureSize());  // photos fit one texture
    auto renderer = GLRenderer::Create(window->isGles());
    if (!renderer) {
        Log::Error("APP: the OpenGL renderer could not start; run with --headless");
        return 1;
    }
    auto text = TextRenderer::Create(*renderer);
    SceneRenderer scene(*world_, *renderer, text.get());
    Screenshot shot = ParseScreenshot(options_);
    // The game's own "capture the screen to that file" requests, served after each frame.
    ScreenCapture::SetWriter([&renderer](const std::string& path) { return renderer->CaptureToPng(path); });
    struct WriterReset {
        ~WriterReset() { ScreenCapture::SetWriter(nullptr); }
    } writerReset;
    int vsync = -1;

    Screen::SetSize(window->windowWidth(), window->windowHeight());
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    bool firstFrame = true;
    while (!world_->quitRequested()) {
        Uint64 frameStart = SDL_GetPerformanceCounter();
        if (Application::vSyncCount != vsync) {
            vsync = Application::vSyncCount;
            SDL_GL_SetSwapInterval(vsync > 0 ? 1 : 0);
        }
        window->PumpEvents();
        const FrameEvents& ev = window->events();
        if (ev.quit) break;
        Screen::SetSize(window->windowWidth(), window->windowHeight());
        NoteLockedPortrait();
        scene.SetDrawable(window->drawableWidth(), window->drawableHeight(), window->pixelScale());
        scene.SetComposition(ev.composition);
        world_->input().Feed(ev);
        // F11 or Alt+Enter toggles fullscreen, as does the settings switch; the choice is stored.
        const InputState& in = world_->input();
        bool wantToggle = in.GetKeyDown(Key::F11) || (in.GetKeyDown(Key::Return) && in.GetKey(Key::Alt));
        if (Setting::fullscreenRequest >= 0) {
            wantToggle = (Setting::fullscreenRequest != 0) != window->isFullscreen();
            Setting::fullscreenRequest = -1;
        }
        if (wantToggle && window->SetFullscreen(!window->isFullscreen())) {
            Prefs::SetInt(Setting::kFullscreenKey, window->isFullscreen() ? 1 : 0);
            Prefs::Save();
        }

        Uint64 now = SDL_GetPerformanceCounter();
        double dt = fixedStep_ > 0 ? fixedStep_ : static_cast<double>(now - last) / freq;
        last = now;
        world_->Step(dt);  // its render hook records and submits the frame
        audio_->Update(dt);
        FollowTextFocus(*window, scene);

        ScreenCapture::Serve();
        if (shot.after >= 0 && !shot.done && world_->time().realtime >= shot.after) {
            shot.done = true;
            if (renderer->CaptureToPng(shot.file)) Log::Info("APP: screenshot saved to " + Log::Escaped(shot.file));
        }
        window->Present();
        if (text) text->EndFrame();
        if (firstFrame) {
            firstFrame = false;
            auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                kProcessStart);
            Log::Info("APP: first frame presented " + std::to_string(int(std::lround(ms.count()))) +
                      " ms after start");
            OpenSoundCard();
        }
        if (CheckWatchers()) break;
        if (options_.seconds && world_->time().realtime >= *options_.seconds) {
            for (auto& check : timeUpChecks_) exitStatus_ = std::max(exitStatus_, check());
            break;
        }

        // Vsync paces the loop where the display has it; otherwise (Xvfb, some drivers) wait out
        // the rest of the target frame (60 fps unless the game asks for another rate) here.
        if (fixedStep_ > 0) continue;
        double target = 1.0 / (Application::targetFrameRate > 0 ? Application::targetFrameRate : 60);
        double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / freq;
        if (spent < target - 0.001) SDL_Delay(Uint32((target - spent) * 1000.0));
    }
    return exitStatus_;
}

}  // namespace kemora
