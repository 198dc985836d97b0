// A memory run: a reached ending's reveal and closing scene, or any level a girl has reached,
// played again from the menu's memories, with nothing stored. The preference store moves to a scratch copy in the data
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
    // Prepares a replay of one of girl's reached levels (0 .. her stored level, at most the
    // last): the scratch copy holds her story at that level with her own hearts. The level's
    // end pays nothing and goes home instead of on. False (and a log line) when she never
    // reached it or a run is already on.
    static bool BeginLevel(int girl, int level);
    // The highest level of girl's story that a level replay can play, -1 for a girl out of range.
    static int LastReachedLevel(int girl);
    // How many of her levels she has finished (the stored level is the next to play; after the
    // last level it reads the level count).
    static int FinishedLevels(int girl);
    // Puts the replayed girl's finished story into the scratch store again (the menu's own
    // routines may still write it while the level loads); the level scene calls it as it builds.
    static void SetUpStore();
    // Back to the real store exactly as it was; nothing outside a run.
    static void End();
    static bool active();
    static int girl();
    static EndingKind ending();
    // The level a level replay plays; -1 during an ending's replay or outside a run.
    static int level();
    // True once after a run ended: the menu then opens the memories again, where it started;
    // levelGirl gets the girl of a level replay (her level list opens), -1 after an ending's.
    static bool TakeReturnToMemories(int& levelGirl);
    // The heart score a replay of this ending plays at.
    static int ScoreFor(EndingKind kind);
};

}  // namespace kemora
