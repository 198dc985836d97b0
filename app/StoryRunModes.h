// The story's run modes: the content checker (--check-content) and the automated player
// (--autoplay STRATEGY --girl G [--until-level N]). Their flags are in the flag table
// (scenes/Options.cpp).
#pragma once

namespace kemora {

class App;

// After Boot: runs a mode that finishes at once (returns its exit status), or installs the
// automated player's frame watcher (returns -1: go on and Run).
int StartStoryRunModes(App& app);

}  // namespace kemora
