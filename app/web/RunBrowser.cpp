// The browser's frame loop: the browser calls Frame() on every animation frame
// (requestAnimationFrame through emscripten_set_main_loop), so nothing blocks. Each frame feeds
// the SDL events (mouse and touch as one pointer stream) to the world, steps it by real time,
// lets its render hook draw into the WebGL 2 canvas, and mixes sound. While the page is hidden the
// browser calls no frames: the page tells the game at once (kemora_web_set_hidden), which pauses
// its sound device and, back in view, goes on from where it was (the hidden time is not stepped).
// Text typed on a phone's on-screen keyboard arrives through the page (kemora_web_text) and joins
// SDL's event queue in its place. The Fullscreen setting asks the page for full screen, and the
// setting follows the page's state.
#include <SDL.h>
#include <emscripten.h>

#include <chrono>
#include <cmath>
#include <string>

#include "app/App.h"
#include "app/web/ShotPlan.h"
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
#include "scenes/level/LevelStageReload.h"

namespace kemora {
void BrowserVisibility(bool hidden);
}

namespace {
// Text from the page joins SDL's own queue as text events, so it keeps its place among the key
// presses (a Backspace after it erases it, one before it does not). An event holds up to 31
// bytes: the text goes in pieces of whole UTF-8 characters.
void QueueTypedText(const char* text) {
    const std::string s = text;
    size_t at = 0;
    while (at < s.size()) {
        size_t end = at;
        while (end < s.size()) {
            const unsigned char c = static_cast<unsigned char>(s[end]);
            const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
            if (end + len - at > sizeof(SDL_TextInputEvent::text) - 1) break;
            end += len;
        }
        if (end == at) break;  // a broken character longer than an event: dropped
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.timestamp = SDL_GetTicks();
        const std::string piece = s.substr(at, std::min(end, s.size()) - at);
        std::copy(piece.begin(), piece.end(), e.text.text);
        SDL_PushEvent(&e);
        at = end;
    }
}
}  // namespace

extern "C" {
void kemora_web_audio_deps();  // web/kemora-lib.js
EMSCRIPTEN_KEEPALIVE void kemora_web_set_hidden(int hidden) { kemora::BrowserVisibility(hidden != 0); }
EMSCRIPTEN_KEEPALIVE void kemora_web_text(const char* text) {
    if (text) QueueTypedText(text);
}
// The page copied the dev server's content folder into /content (F5 with ?dev&content=URL): the
// level reloads it at its next frame. 0 when no level with live reload plays.
EMSCRIPTEN_KEEPALIVE int kemora_web_reload_content() {
    const bool asked = kemora::LevelReload::Request();
    kemora::Log::Info(asked ? "LIVE RELOAD: the page copied the content in; the level reloads it"
                            : "LIVE RELOAD: no level with live reload (--dev) is playing; the copy waits for one");
    return asked ? 1 : 0;
}
}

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
    // Typing in the order it came, so a Backspace erases what was typed before it, not after.
    for (const TextEdit& t : ev.edits) {
        if (t.erase) in.EraseBack();
        else in.TypeText(t.text);
    }
}

// A focused text field raises the phone's on-screen keyboard (the page focuses a hidden input
// placed over the field); losing the focus lowers it.
void FollowTextFocus(Window& window, const SceneRenderer& scene) {
    InputField* field = InputField::focused();
    if (field && !window.textInputActive()) {
        window.StartTextInput();
        Rect r{};
        if (Text* t = field->textComponent.get()) scene.PixelRect(*t, r);
        float k = window.pixelScale();
        EM_ASM({ if (Module.kemoraKeyboard) Module.kemoraKeyboard(1, $0, $1, $2, $3); },
               r.x / k, r.y / k, r.w / k, r.h / k);
    } else if (!field && window.textInputActive()) {
        window.StopTextInput();
        EM_ASM({ if (Module.kemoraKeyboard) Module.kemoraKeyboard(0, 0, 0, 0, 0); });
    }
}

struct BrowserLoop {
    App* app = nullptr;
    World* world = nullptr;
    AudioDevice* audio = nullptr;
    std::unique_ptr<Window> window;
    std::unique_ptr<GLRenderer> renderer;
    std::unique_ptr<TextRenderer> text;
    std::unique_ptr<SceneRenderer> scene;
    std::chrono::steady_clock::time_point last;
    bool firstFrame = true;
    bool hidden = false;
    bool ended = false;
    int fullscreen = 0;  // the page's state as last seen
};

BrowserLoop* g_loop = nullptr;

// The page's capture request (web/kemora-web.js, from the URL query), if any.
bool ShotPlanFromPage(ShotPlan& plan) {
    const double step = EM_ASM_DOUBLE({ return Module.kemoraShotPlan ? Module.kemoraShotPlan.step : 0; });
    if (step <= 0) return false;
    plan.step = step;
    plan.frames = EM_ASM_INT({ return Module.kemoraShotPlan.frames | 0; });
    // 0: from the start, 1: from the runner's start, 2: from the ending's score reveal.
    const int from = EM_ASM_INT({
        const f = Module.kemoraShotPlan.from;
        return f === 'runner' ? 1 : f === 'ending' ? 2 : f ? -1 : 0;
    });
    if (from < 0) {
        Log::Warning("APP: the capture plan starts from an unknown moment; no capture");
        return false;
    }
    plan.from = from == 1 ? ShotPlan::From::Runner : from == 2 ? ShotPlan::From::Ending : ShotPlan::From::Start;
    plan.file = "/tmp/kemora-shot.png";
    return true;
}

// The Fullscreen setting's request goes to the page (which may refuse it: full screen needs a
// recent touch or click); the stored choice and the switch follow what the page really is.
void FollowFullscreen(BrowserLoop& l) {
    if (Setting::fullscreenRequest >= 0) {
        EM_ASM({ if (Module.kemoraSetFullscreen) Module.kemoraSetFullscreen($0); }, Setting::fullscreenRequest);
        Setting::fullscreenRequest = -1;
    }
    const int now = EM_ASM_INT({ return document.fullscreenElement ? 1 : 0; });
    if (now == l.fullscreen) return;
    l.fullscreen = now;
    Log::Info(now ? "APP: the page is full screen" : "APP: the page left full screen");
    Prefs::SetInt(Setting::kFullscreenKey, now);
    Prefs::Save();
    if (Setting::instance && Setting::instance->toggleFullscreen)
        Setting::instance->toggleFullscreen->SetIsOnWithoutNotify(now != 0);
}

}  // namespace

void BrowserVisibility(bool hidden) {
    BrowserLoop* l = g_loop;
    if (!l || hidden == l->hidden) return;
    l->hidden = hidden;
    if (l->audio && !l->audio->IsNull()) static_cast<SdlAudioDevice*>(l->audio)->SetPaused(hidden);
    // The time spent hidden is not game time: the next frame steps from now.
    if (!hidden) l->last = std::chrono::steady_clock::now();
    Log::Info(hidden ? "APP: page hidden, game paused" : "APP: page visible, game resumed");
}

void App::OpenAudio() {
    if (!audio_) audio_ = std::make_unique<NullAudioDevice>(options_.headless ? 8000 : 44100);
    AudioSystem::SetDevice(audio_.get());
}

void App::OpenSoundCard() {
    // SDL's Web Audio backend; the page resumes its audio context on the first touch or click.
    if (!audio_ || !audio_->IsNull()) return;
    kemora_web_audio_deps();
    if (auto card = SdlAudioDevice::OpenTakingOver(*audio_)) {
        audio_ = std::move(card);
        AudioSystem::SetDevice(audio_.get());
        if (g_loop) {
            g_loop->audio = audio_.get();
            if (g_loop->hidden) static_cast<SdlAudioDevice*>(audio_.get())->SetPaused(true);
        }
    }
}

int App::RunWindowed() {
    auto* loop = new BrowserLoop();  // lives as long as the page
    loop->app = this;
    loop->world = world_.get();
    loop->audio = audio_.get();
    loop->window = Window::Create({});
    if (!loop->window) {
        // The page shows the player why (in both languages) and what browsers work.
        Log::Error("APP: this browser offers no WebGL 2; the game cannot draw here");
        EM_ASM({ if (Module.kemoraNoWebGL) Module.kemoraNoWebGL(); });
        return 1;
    }
    ImageCodec::SetDriverMaxTextureSize(loop->window->maxTextureSize());  // photos fit one texture
    loop->renderer = GLRenderer::Create(loop->window->isGles());
    if (!loop->renderer) {
        Log::Error("APP: the WebGL 2 renderer could not start");
        EM_ASM({ if (Module.kemoraNoWebGL) Module.kemoraNoWebGL(); });
        return 1;
    }
    loop->text = TextRenderer::Create(*loop->renderer);
    loop->scene = std::make_unique<SceneRenderer>(*world_, *loop->renderer, loop->text.get());
    ScreenCapture::SetWriter([r = loop->renderer.get()](const std::string& path) { return r->CaptureToPng(path); });
    loop->last = std::chrono::steady_clock::now();
    Screen::SetSize(loop->window->windowWidth(), loop->window->windowHeight());
    // The page enters full screen on the first touch or click when the stored choice says so
    // (no choice yet: on touch-first devices).
    EM_ASM({ Module.kemoraFullscreenWanted = $0; },
           Prefs::HasKey(Setting::kFullscreenKey) ? Prefs::GetInt(Setting::kFullscreenKey) : -1);
    ShotPlan plan;
    if (ShotPlanFromPage(plan)) {
        FollowShotPlan(*this, plan);
        Log::Info("APP: fixed steps of " + std::to_string(plan.step) + " s, a capture after " +
                  std::to_string(plan.frames) + " frames" +
                  (plan.from == ShotPlan::From::Runner ? " of the runner"
                   : plan.from == ShotPlan::From::Ending ? " of the ending" : ""));
    }
    g_loop = loop;

    emscripten_set_main_loop_arg(
        [](void* arg) {
            auto* l = static_cast<BrowserLoop*>(arg);
            l->app->BrowserFrame(l);
        },
        loop, 0, 0);
    return 0;
}

void App::BrowserFrame(void* state) {
    auto* l = static_cast<BrowserLoop*>(state);
    auto now = std::chrono::steady_clock::now();
    double dt = fixedStep_ > 0 ? fixedStep_ : std::chrono::duration<double>(now - l->last).count();
    l->last = now;
    if (l->hidden) return;  // a frame the browser still ran as the page went hidden
    Window& window = *l->window;
    window.PumpEvents();
    const FrameEvents& ev = window.events();
    Screen::SetSize(window.windowWidth(), window.windowHeight());
    l->scene->SetDrawable(window.drawableWidth(), window.drawableHeight(), window.pixelScale());
    l->scene->SetComposition(ev.composition);
    FeedInput(ev, world_->input());
    FollowFullscreen(*l);
    world_->Step(dt);
    audio_->Update(dt);
    FollowTextFocus(window, *l->scene);
    ScreenCapture::Serve();
    if (l->text) l->text->EndFrame();
    double workMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - now).count();
    EM_ASM({ if (Module.kemoraFrameMs) Module.kemoraFrameMs($0); }, workMs);
    if (l->firstFrame) {
        l->firstFrame = false;
        EM_ASM({ if (Module.kemoraFirstFrame) Module.kemoraFirstFrame(); });
        Log::Info("APP: first frame drawn");
        OpenSoundCard();
    }
    if (!l->ended && (CheckWatchers() || world_->quitRequested())) {
        // A run mode finished (the automated player reached its level): the page is told, and
        // the game stays on screen.
        l->ended = true;
        EM_ASM({ if (Module.kemoraRunEnded) Module.kemoraRunEnded($0); }, exitStatus_);
    }
}

}  // namespace kemora
