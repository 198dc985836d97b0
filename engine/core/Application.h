// Frame pacing the game asks for: vertical sync count and target frame rate. The windowed
// loop reads them; headless runs ignore them.
#pragma once

namespace kemora {

struct Application {
    static inline int vSyncCount = 1;
    static inline int targetFrameRate = 60;
};

}  // namespace kemora
