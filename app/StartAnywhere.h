// Start anywhere, for writers and testers: --level N [--at T] [--girl G] [--hearts H] opens the
// level scene at level N, T seconds into its timeline, for girl G with H hearts stored, without
// a hand-written store. The preference store and the memories move to scratch copies in the
// data folder first, so the real files are never written by such a run.
#pragma once
#include <optional>
#include <string>

namespace kemora {

class App;
struct Options;

struct StartPoint {
    int level = 0;
    double at = 0;
    std::optional<int> girl;    // 1 to 3 (as GIRL_TYPE); none: the stored girl
    std::optional<int> hearts;  // none: the girl's stored score
};

// The start point the flags ask for; none without --level; an error line for a bad value.
std::optional<StartPoint> ReadStartPoint(const Options& o, std::string& error);

class StartAnywhere {
public:
    static constexpr const char* kScratchPrefs = "start_anywhere_prefs.json";
    static constexpr const char* kScratchMemories = "start_anywhere_memories.json";
    static constexpr int kMaxHearts = 99999;
};

// With --level: moves the store to its scratch copy, puts the start point in it, starts the run
// in the level scene and seeks the level's director to --at once it plays. -1 to go on (also
// without --level), else the exit status (2 for a bad value, 1 when the scratch copy fails).
int StartAnywhereMode(App& app);

}  // namespace kemora
