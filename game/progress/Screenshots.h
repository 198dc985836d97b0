// The screenshot key's files, shared by the menu and the level UI: PNGs in the folder
// "Screenshots" beside the data folder, named "screenshot_" + local "yyyyMMdd_HHmmss" + ".png".
#pragma once
#include <ctime>
#include <string>

namespace kemora::screenshots {

// The file a capture taken at `when` goes to (two captures in one second share it).
std::string PathFor(std::time_t when);
// Creates the folder, asks the renderer for a capture of this frame and logs the path.
void Take();

}  // namespace kemora::screenshots
