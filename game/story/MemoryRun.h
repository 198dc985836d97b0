// A memory run: a reached ending's reveal and closing scene played again from the menu's
// memories, with nothing stored. The preference store moves to a scratch copy in the data
// folder for the run; the real file is never written while it lasts, and the store is opened
// from it again when the menu comes back (a run cut short by a crash leaves it untouched too).
#pragma once
#include <string>

#include "game/story/ShowEnding.h"

namespace kemora {

class MemoryRun {
public:
    static constexpr const char* kScratchName = "memory_run_prefs.json";

    // Prepares the store for a replay of girl's (0..2) ending: the scratch copy holds her
    // finished story at a heart score that earns that ending. False (and a log line) when the
    // ending was never reached or a run is already on. The caller loads the level scene.
    static bool Begin(int girl, EndingKind kind);
    // Puts the replayed girl's finished story into the scratch store again (the menu's own
    // routines may still write it while the level loads); the level scene calls it as it builds.
    static void SetUpStore();
    // Back to the real store exactly as it was; nothing outside a run.
    static void End();
    static bool active();
    static int girl();
    static EndingKind ending();
    // The heart score a replay of this ending plays at.
    static int ScoreFor(EndingKind kind);
};

}  // namespace kemora
