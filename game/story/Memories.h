// What each girl's story has left behind, across every play: the endings reached (alone, bad,
// good, best) and the levels whose best answer was found. One small file "memories.json" in the
// data folder, apart from the preference store, written whole through the save writer (the
// atomic writer, off the frame). A missing file starts the record empty; a damaged one keeps
// every entry that can be read (ending names this build does not know too, written back) and
// is kept aside as memories.json.corrupt-<time>; one that cannot be read is never written over.
#pragma once
#include <string>

#include "game/story/ShowEnding.h"

namespace kemora {

class Memories {
public:
    static constexpr const char* kFileName = "memories.json";
    static constexpr int kGirls = 3;  // girl 0..2 (GirlType)

    // Loads the record from path (the data folder's file when empty). False when the file was
    // there but could not be read whole (one log line says what was left out).
    static bool Load(const std::string& path = "");
    static bool Save();  // only when something changed; false when the write failed or was refused
    static bool Reached(int girl, EndingKind kind);
    static bool BestAnswerFound(int girl, int level);
    static int BestAnswers(int girl);  // how many levels' best answers were found
    // Both record and save at once; ignored during a memory run and for a girl or level out of range.
    static void MarkEnding(int girl, EndingKind kind);
    static void MarkBestAnswer(int girl, int level);
    static void Clear();  // in memory only
    static std::string ToJson();
    static const std::string& path();
};

}  // namespace kemora
