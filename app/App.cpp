// Boot order: log, data folder, preferences, localization, random, platform flag, world,
// scenes; then the loop.
#include "app/App.h"

#include <algorithm>
#include <chrono>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/DataDir.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/KeptFile.h"
#include "engine/core/Prefs.h"
#include "engine/core/SaveWriter.h"
#include "engine/core/Random.h"
#include "engine/services/BuildPlatform.h"
#include "engine/services/FileDialog.h"
#include "engine/services/HttpClient.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "game/personal/LanguageChoice.h"
#include "game/personal/SelfVoice.h"
#include "engine/services/Speech.h"
#include "game/personal/Setting.h"
#include "game/progress/MainSetup.h"
#include "scenes/Scenes.h"
#include "scenes/ShowcaseScene.h"
#include "scenes/menu/SoundSetup.h"

namespace kemora {

int& StartSceneIndex() {
    static int index = 0;
    return index;
}

namespace {
// glibc gives every thread that allocates its own heap arena (up to eight per core), and a thread
// that allocated once keeps its arena's pages: the menu painters, llvmpipe's rasterisers, the
// audio and HTTP threads each held a few MiB that the main heap could have reused (11 MiB of the
// level's peak). One arena, set before any thread starts, keeps it all in the main heap; the
// threads allocate rarely, so they do not queue on its lock.
// Blocks of 1 MiB and more (decoded clips, pictures, the driver's textures and buffers) are
// mapped on their own and go back to the system when freed. Left to itself, glibc raises that
// bound to the largest block freed so far, after which such blocks come from the heap and leave
// holes there that a later scene cannot always reuse (the level's heap grew 4-8 MiB past what it
// held). The heap's top is given back only past 4 MiB free, so a frame's own allocations never
// map and unmap pages.
void OneMallocArena() {
#if defined(__GLIBC__)
    static const bool once = mallopt(M_ARENA_MAX, 1) == 1 && mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1 &&
                             mallopt(M_TRIM_THRESHOLD, 4 << 20) == 1;
    (void)once;
#endif
}
}  // namespace

App::App(Options options) : options_(std::move(options)) { OneMallocArena(); }
App::~App() {
    Speech::SetBackend(nullptr);  // the synthesiser's thread ends before the audio device goes
    SaveWriter::Stop();  // quitting waits for every pending save
    HttpClient::Shared().Shutdown();
    eventSystem_.reset();
    world_.reset();
    AudioSystem::SetDevice(nullptr);  // players stopped with the world; the device goes last
    audio_.reset();
}

void App::Boot() {
    if (!options_.logFile.empty()) Log::SetFile(options_.logFile);
    if (!options_.dataDir.empty()) DataDir::Override(options_.dataDir);
    // Temporaries of saves that a kill cut short are removed before anything is read or saved.
    RemoveStaleTemporariesIn(DataDir::Path());
    SaveWriter::Start();
    Prefs::Open(DataDir::File("prefs.json"));
    // Everything the game reads comes from --content-dir when given, the text tables too.
    if (auto dir = options_.Text("content-dir")) ContentDir::Override(*dir);
    Localization::Load(ContentDir::File("loc"));
    RestoreLanguage();
    Setting::devTools = options_.Has("dev");
    Random::Seed(options_.seed ? *options_.seed
                               : static_cast<uint64_t>(
                                     std::chrono::steady_clock::now().time_since_epoch().count()));
    MainSetup::buildIsMobile = options_.isMobile();
    Screen::SetLandscapeLocked(options_.isMobile());  // phones keep the landscape layout
    BuildPlatform::Set(options_.platform);
    world_ = std::make_unique<World>();
    eventSystem_ = std::make_unique<EventSystem>(*world_);
    // Platform callbacks (HTTP completions, the file dialog) arrive on the main loop.
    world_->AddHook(FramePhase::Input, [] {
        HttpClient::Shared().Poll();
        FileDialog::Shared().Poll();
        SaveWriter::Poll();
    });
    // Self-voicing: the best speech this run has, polled each frame, and the V key.
    Speech::SetBackend(Speech::MakeDefault(options_.headless));
    Speech::Attach(*world_);
    SelfVoice::Restore();
    SelfVoice::InstallKey(*world_);
    RegisterScenes(*world_, options_);
}

bool App::CheckWatchers() {
    for (auto& w : watchers_) {
        int status = w();
        if (status >= 0) {
            exitStatus_ = status;
            return true;
        }
    }
    return false;
}

int App::Run() {
    if (options_.Has("showcase")) StartSceneIndex() = kShowcaseScene;
    OpenAudio();
    if (!options_.headless) PreloadMenuMusic();  // headless, the 8 kHz conversion is quick
    world_->LoadSceneNow(StartSceneIndex());
    return options_.headless ? RunHeadless() : RunWindowed();
}

int App::RunHeadless() {
    if (options_.Has("screenshot-after"))
        Log::Info("APP: --screenshot-after needs a window; a headless run has none, no screenshot is taken");
    // No drawing headless: the scene state is the same, only nothing walks it to draw. Tests
    // that read draw lists put a SceneRenderer over a NullRenderer themselves.
    const double step = fixedStep_ > 0 ? fixedStep_ : kHeadlessStep;
    while (!world_->quitRequested()) {
        world_->Step(step);
        audio_->Update(step);
        if (CheckWatchers()) break;
        if (options_.seconds && world_->time().realtime + 1e-9 >= *options_.seconds) {
            for (auto& check : timeUpChecks_) exitStatus_ = std::max(exitStatus_, check());
            break;
        }
    }
    return exitStatus_;
}

}  // namespace kemora
