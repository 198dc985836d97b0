// The lines the player has seen, per girl, in any play of her story: one file "seen_lines.txt"
// in the data folder (a header, then one "girl term" pair a line, then an "end N" line), saved
// through the save writer (the atomic writer, off the frame). A missing file starts the set
// empty; a damaged one keeps every whole line and is kept aside as seen_lines.txt.corrupt-<time>;
// one that cannot be read is never written over.
#pragma once
#include <set>
#include <string>
#include <utility>

namespace kemora {

class SeenLines {
public:
    static constexpr const char* kFileName = "seen_lines.txt";

    // Loads the set from path (the data folder's file when empty). Returns false when the file
    // was there but could not be read whole (one log line says what was left out).
    static bool Load(const std::string& path = "");
    static bool Save();  // only when something changed; false (and a log line) on failure
    static bool Seen(int girl, const std::string& term);
    static void Mark(int girl, const std::string& term);
    static size_t Size();
    static void Clear();  // in memory only
    static const std::string& path();

private:
    static std::set<std::pair<int, std::string>>& Set();
};

}  // namespace kemora
