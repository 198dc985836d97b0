// kemora: parse the flags, then run the game or one of its tool modes.
#include <iostream>

#include "app/App.h"
#include "app/StoryRunModes.h"
#include "scenes/Options.h"
#include "engine/core/Prefs.h"

int main(int argc, char** argv) {
    using namespace kemora;
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult parsed = ParseOptions(args);
    if (!parsed.ok) {
        std::cerr << "kemora: " << parsed.error << "\n" << Usage();
        return 2;
    }
    const Options& o = parsed.options;
    if (o.help) {
        std::cout << Usage();
        return 0;
    }
    if (o.version) {
        std::cout << "kemora " << KEMORA_VERSION << "\n";
        return 0;
    }
    App app(o);
    if (auto step = o.Text("frame-step")) {
        // Every frame then moves the game by this much, however long it took to draw: a slow
        // machine's frames, played the same way on every run.
        double s = 0;
        try {
            s = std::stod(*step);
        } catch (...) {
        }
        if (!(s > 0 && s <= 1)) {
            std::cerr << "kemora: --frame-step needs a number of seconds above 0 (at most 1)\n";
            return 2;
        }
        app.UseFixedStep(s);
    }
    app.Boot();
    if (o.printPrefs) {
        if (!Prefs::readProblem().empty()) {
            std::cerr << "kemora: the preference store cannot be read: " << Prefs::readProblem() << "\n";
            return 1;
        }
        std::cout << Prefs::ToJson() << "\n";
        return 0;
    }
    if (int status = StartStoryRunModes(app); status >= 0) return status;
    return app.Run();
}
