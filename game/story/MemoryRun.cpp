// The memory run's store swap: the live store is written to a scratch file and opened from
// there; End opens the real file again (or restores the in-memory copy when there was none).
#include "game/story/MemoryRun.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/AtomicFile.h"
#include "engine/core/DataDir.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "game/progress/GirlKeys.h"
#include "game/progress/KemoraData.h"
#include "game/story/Memories.h"
#include "game/story/StoryConstants.h"

namespace kemora {

namespace {
bool running = false;
int runGirl = 0;
EndingKind runEnding = EndingKind::alone;
int runLevel = -1;
bool backToMemories = false;
int backToLevelsOf = -1;
std::string realPath;   // the store's own file ("" for a store kept in memory only)
std::string snapshot;   // the store as it was, for a store without a file
std::string scratchPath;
}  // namespace

int MemoryRun::ScoreFor(EndingKind kind) {
    switch (kind) {
        case EndingKind::alone: return story::kBadEnding / 2;
        case EndingKind::bad: return (story::kBadEnding + story::kGoodEnding) / 2;
        case EndingKind::good: return (story::kGoodEnding + story::kBestEnding) / 2;
        case EndingKind::best: return story::kBestEnding + 50;
    }
    return 0;
}

int MemoryRun::FinishedLevels(int girl) {
    if (girl < 0 || girl > 2) return 0;
    return std::clamp(Prefs::GetInt(kGirlPrefKeys[girl].level), 0, story::kLevelCount);
}

int MemoryRun::LastReachedLevel(int girl) {
    if (girl < 0 || girl > 2) return -1;
    return std::clamp(Prefs::GetInt(kGirlPrefKeys[girl].level), 0, story::kLastLevel);
}

namespace {
// The store moves to the scratch copy; false (the store as it was) when that fails.
bool SwapToScratch() {
    realPath = Prefs::path();
    snapshot = Prefs::ToJson();
    scratchPath = DataDir::File(MemoryRun::kScratchName);
    // Through the atomic writer like every kept file: a link planted at the scratch name is
    // replaced, never written through.
    if (std::string why; !WriteFileAtomically(scratchPath, snapshot, why)) {
        Log::Error("MEMORY RUN: cannot write " + Log::Escaped(scratchPath) + " (" + why + "); no memory run");
        return false;
    }
    if (!Prefs::Open(scratchPath)) {
        Log::Error("MEMORY RUN: cannot read " + Log::Escaped(scratchPath) + "; no memory run");
        if (realPath.empty()) {
            Prefs::Close();
            Prefs::FromJson(snapshot);
        } else {
            Prefs::Open(realPath);
        }
        return false;
    }
    return true;
}
}  // namespace

bool MemoryRun::Begin(int girl, EndingKind kind) {
    if (running) {
        Log::Warning("MEMORY RUN: one is already playing");
        return false;
    }
    if (!Memories::Reached(girl, kind)) {
        Log::Warning(std::string("MEMORY RUN: the ") + EndingName(kind) + " ending of girl " + std::to_string(girl + 1) +
                  " was never reached");
        return false;
    }
    if (!SwapToScratch()) return false;
    running = true;
    runGirl = girl;
    runEnding = kind;
    runLevel = -1;
    SetUpStore();
    Log::Info(std::string("MEMORY RUN: girl ") + std::to_string(girl + 1) + ", the " + EndingName(kind) + " ending");
    return true;
}

bool MemoryRun::BeginLevel(int girl, int level) {
    if (running) {
        Log::Warning("MEMORY RUN: one is already playing");
        return false;
    }
    if (level < 0 || level > LastReachedLevel(girl)) {
        Log::Warning("MEMORY RUN: girl " + std::to_string(girl + 1) + " never reached level " + std::to_string(level));
        return false;
    }
    if (!SwapToScratch()) return false;
    running = true;
    runGirl = girl;
    runLevel = level;
    SetUpStore();
    Log::Info("MEMORY RUN: girl " + std::to_string(girl + 1) + ", level " + std::to_string(level));
    return true;
}

void MemoryRun::SetUpStore() {
    if (!running) return;
    Prefs::SetInt("GIRL_TYPE", runGirl + 1);
    KemoraData::SetMiniGamePlaying(0);
    if (runLevel >= 0) {
        // Her own hearts: the copy was taken from the real store, so only the level moves.
        KemoraData::SetLevel(runLevel);
        return;
    }
    KemoraData::SetHeadSum(ScoreFor(runEnding));
    KemoraData::SetLevel(story::kFinishedLevel);
}

void MemoryRun::End() {
    if (!running) return;
    running = false;
    backToMemories = true;
    backToLevelsOf = runLevel >= 0 ? runGirl : -1;
    runLevel = -1;
    if (realPath.empty()) {
        Prefs::Close();
        Prefs::FromJson(snapshot);
    } else {
        Prefs::Open(realPath);
    }
    std::error_code ec;
    std::filesystem::remove(scratchPath, ec);
    Log::Info("MEMORY RUN: over; the store is as it was");
}

bool MemoryRun::active() { return running; }
int MemoryRun::girl() { return runGirl; }
EndingKind MemoryRun::ending() { return runEnding; }
int MemoryRun::level() { return running ? runLevel : -1; }

bool MemoryRun::TakeReturnToMemories(int& levelGirl) {
    const bool back = backToMemories;
    levelGirl = back ? backToLevelsOf : -1;
    backToMemories = false;
    return back;
}

}  // namespace kemora
