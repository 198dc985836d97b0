// kemora in the browser: the page turns its URL query into these arguments
// (?girl=2&autoplay=best -> --girl 2 --autoplay best) and mounts the data folder first. The App
// lives on the heap: main returns while the browser keeps calling the frame.
#include <iostream>

#include "app/App.h"
#include "app/StoryRunModes.h"
#include "scenes/Options.h"

int main(int argc, char** argv) {
    using namespace kemora;
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult parsed = ParseOptions(args);
    if (!parsed.ok) {
        std::cerr << "kemora: " << parsed.error << "\n";
        return 2;
    }
    auto* app = new App(parsed.options);  // lives as long as the page
    app->Boot();
    if (int status = StartStoryRunModes(*app); status >= 0) return status;
    return app->Run();
}
