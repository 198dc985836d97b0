// The kemora program: boots the engine services from the options, registers the scenes and
// runs the frame loop, windowed or headless.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scenes/Options.h"
#include "engine/core/World.h"

namespace kemora {

class EventSystem;
class AudioDevice;

class App {
public:
    explicit App(Options options);
    ~App();

    // Services that do not need a world: log file, data folder, preferences, localization,
    // random seed, platform flag.
    void Boot();
    // Runs until the window closes, the game quits, or --seconds of game time have passed.
    // Returns the process exit status.
    int Run();

    World& world() { return *world_; }
    const Options& options() const { return options_; }
    // Run modes (automated player, content checker, showcase...) hook in here: called once
    // per frame after the world stepped; a non-negative return ends the run with that status.
    void AddFrameWatcher(std::function<int()> watcher) { watchers_.push_back(std::move(watcher)); }
    void SetExitStatus(int status) { exitStatus_ = status; }
    // Windowed runs step the world by this many seconds a frame instead of the real time
    // since the last frame, and do not wait out the target frame rate: the frame benches
    // replay the same frames as fast as they render. 0 (the default): real time.
    void UseFixedStep(double seconds) { fixedStep_ = seconds; }
    // Called once when --seconds ends the run: the largest status returned is the exit status
    // (a run mode whose goal was not reached fails the run).
    void AddTimeUpCheck(std::function<int()> check) { timeUpChecks_.push_back(std::move(check)); }

    static constexpr double kHeadlessStep = 1.0 / 60.0;

private:
    int RunHeadless();
    int RunWindowed();
    // One animation frame of the browser build's loop (app/web/RunBrowser.cpp).
    void BrowserFrame(void* loopState);
    // The audio device of the run: a null device, set as the current device before the first
    // scene builds. Windowed runs move to the sound card after the first frame (OpenSoundCard),
    // keeping the null device when there is no output.
    void OpenAudio();
    void OpenSoundCard();
    bool CheckWatchers();

    Options options_;
    std::unique_ptr<World> world_;
    std::unique_ptr<EventSystem> eventSystem_;
    std::unique_ptr<AudioDevice> audio_;
    std::vector<std::function<int()>> watchers_;
    std::vector<std::function<int()>> timeUpChecks_;
    int exitStatus_ = 0;
    double fixedStep_ = 0;
};

// Which scene the run starts in; run modes may change it (headless autoplay starts in the level).
int& StartSceneIndex();

}  // namespace kemora
