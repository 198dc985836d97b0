// A replayable capture of one moment of the game: fixed steps of `step` seconds (no real time),
// and a PNG of the frame `frames` steps in. The count may start at a moment of the story instead
// of at once: when the runner starts playing (`from` Runner) or when the ending is revealed
// (`from` Ending: the last level's score reveal, which the closing panel follows); the frames
// counted then are 1/60 s each. The browser page asks for one (web/kemora-web.js) and the
// desktop's reference program takes the same plan, so the two builds draw the same game time and
// their pictures can be compared.
#pragma once
#include <memory>
#include <string>

#include "app/App.h"
#include "engine/render/ScreenCapture.h"
#include "game/minigame/MiniGameManager.h"
#include "game/story/ShowEnding.h"

namespace kemora {

struct ShotPlan {
    enum class From { Start, Runner, Ending };
    double step = 1.0 / 60.0;
    int frames = 0;
    From from = From::Start;
    std::string file;

    // The names the page's query and the reference program use ("", "runner", "ending").
    static bool FromName(const std::string& name, From& out) {
        if (name.empty()) out = From::Start;
        else if (name == "runner") out = From::Runner;
        else if (name == "ending") out = From::Ending;
        else return false;
        return true;
    }
};

// Steps the app by the plan and requests the capture; the request is served at the end of the
// next frame's drawing (ScreenCapture::Serve), which both builds run after the frame watchers'
// frame. The watcher never ends the run.
inline void FollowShotPlan(App& app, const ShotPlan& plan) {
    app.UseFixedStep(plan.step);
    struct State {
        int frame = 0;
        bool counting = false;
        bool requested = false;
    };
    auto state = std::make_shared<State>();
    state->counting = plan.from == ShotPlan::From::Start;
    app.AddFrameWatcher([&app, plan, state]() -> int {
        State& s = *state;
        if (s.requested) return -1;
        if (!s.counting) {
            const bool started = plan.from == ShotPlan::From::Runner
                                     ? MiniGameManager::instance && MiniGameManager::instance->playing
                                     : app.world().FindObjectOfType<ShowEnding>() != nullptr;
            if (!started) return -1;
            s.counting = true;
            app.UseFixedStep(1.0 / 60.0);
        }
        if (++s.frame >= plan.frames) {
            s.requested = true;
            ScreenCapture::Request(plan.file);
        }
        return -1;
    });
}

}  // namespace kemora
