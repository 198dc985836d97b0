// What each girl's story has left behind, across every play: the endings reached (alone, bad,
// good, best) and the levels whose best answer was found. One small file "memories.json" in the
// data folder, apart from the preference store, written whole and atomically (temporary file,
// fsync, rename, fsync of the folder). A missing or damaged file starts the record empty.
#pragma once
#include <string>

#include "game/story/ShowEnding.h"

namespace kemora {

class Memories {
public:
    static constexpr const char* kFileName = "memories.json";
    static constexpr int kGirls = 3;  // girl 0..2 (GirlType)

    // Loads the record from path (the data folder's file when empty). False when the file was
    // there but could not be used (the record starts empty then, with one log line).
    static bool Load(const std::string& path = "");
    static bool Save();  // only when something changed; false (and a log line) on failure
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
