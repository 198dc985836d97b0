// The lines the player has seen, per girl, in any play of her story: one file "seen_lines.txt"
// in the data folder (a header, then one "girl term" pair a line, then an "end N" line), saved
// atomically (temporary file, fsync, rename, fsync of the folder). A missing or damaged file
// starts the set empty.
#pragma once
#include <set>
#include <string>
#include <utility>

namespace kemora {

class SeenLines {
public:
    static constexpr const char* kFileName = "seen_lines.txt";

    // Loads the set from path (the data folder's file when empty). Returns false when the file
    // was there but could not be used (the set starts empty then).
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
