// The desktop's pictures for the browser test: plays the game in a window with a capture plan
// (fixed steps, a capture after so many frames, optionally counted from the runner's start or
// from the ending's score reveal), the plan the browser page takes from its URL, and writes the PNG.
//
//   web_reference_shots --step S --frames N [--from runner|ending] --out FILE [game flags...]
//
// The game flags are the kemora program's (--data-dir, --girl, --autoplay, --seed, ...). It stops
// one frame after the capture.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/StoryRunModes.h"
#include "app/web/ShotPlan.h"
#include "engine/core/Application.h"
#include "scenes/Options.h"

int main(int argc, char** argv) {
    using namespace kemora;
    ShotPlan plan;
    std::vector<std::string> game;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--step" && more) plan.step = std::atof(argv[++i]);
        else if (a == "--frames" && more) plan.frames = std::atoi(argv[++i]);
        else if (a == "--from" && more) {
            if (!ShotPlan::FromName(argv[++i], plan.from)) {
                std::cerr << "web_reference_shots: --from takes runner or ending\n";
                return 2;
            }
        }
        else if (a == "--out" && more) plan.file = argv[++i];
        else game.push_back(a);
    }
    if (plan.step <= 0 || plan.frames <= 0 || plan.file.empty()) {
        std::cerr << "web_reference_shots: needs --step S --frames N --out FILE\n";
        return 2;
    }
    ParseResult parsed = ParseOptions(game);
    if (!parsed.ok) {
        std::cerr << "web_reference_shots: " << parsed.error << "\n";
        return 2;
    }
    App app(parsed.options);
    app.Boot();
    if (int status = StartStoryRunModes(app); status >= 0) return status;
    FollowShotPlan(app, plan);
    Application::vSyncCount = 0;
    // Ends the run once the capture is on disk (it is written at the end of the frame after the
    // request).
    app.AddFrameWatcher([&plan]() -> int { return std::filesystem::exists(plan.file) ? 0 : -1; });
    std::filesystem::remove(plan.file);
    app.Run();
    return std::filesystem::exists(plan.file) ? 0 : 1;
}
