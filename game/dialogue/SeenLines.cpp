// The seen-lines file: read with every line checked, written whole and atomically.
#include "game/dialogue/SeenLines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/AtomicFile.h"
#include "engine/core/DataDir.h"
#include "engine/core/Log.h"

namespace kemora {

namespace {

// Keeps one process-wide set of girl and term pairs in memory and mirrors it to a text file. Seen
// and Mark load the default file if nothing has been loaded yet. Mark raises dirty only for a new
// pair, and Save writes the whole set only while dirty is up.
constexpr const char* kHeader = "kemora-seen-lines 1";
std::string filePath;
bool dirty = false;
bool loaded = false;

}  // namespace

std::set<std::pair<int, std::string>>& SeenLines::Set() {
    static std::set<std::pair<int, std::string>> s;
    return s;
}

const std::string& SeenLines::path() { return filePath; }

bool SeenLines::Load(const std::string& path) {
    filePath = path.empty() ? DataDir::File(kFileName) : path;
    Set().clear();
    dirty = false;
    // Set before the file is opened, so a missing or damaged file is not read again on each
    // lookup.
    loaded = true;
    std::ifstream in(filePath, std::ios::binary);
    if (!in) return true;  // no file yet
    std::set<std::pair<int, std::string>> read;
    std::string line;
    bool ok = static_cast<bool>(std::getline(in, line)) && line == kHeader;
    bool ended = false;
    while (ok && std::getline(in, line)) {
        if (line.rfind("end ", 0) == 0) {
            // The count exposes a file with lost lines: three pairs need "end 3", and a file cut
            // off before its end line fails too.
            ended = line.substr(4) == std::to_string(read.size());
            break;
        }
        size_t sp = line.find(' ');
        // The digit and one space take the first two characters; everything after them is the
        // term, which may itself contain spaces.
        if (sp != 1 || line[0] < '0' || line[0] > '2' || line.size() < 3) {
            ok = false;
            break;
        }
        read.emplace(line[0] - '0', line.substr(2));
    }
    // Pairs are gathered in a separate set, so a damaged file leaves none of its lines behind.
    if (!ok || !ended) {
        Log::Error("SEEN: " + filePath + " is damaged; the seen lines start empty");
        return false;
    }
    Set() = std::move(read);
    return true;
}

bool SeenLines::Save() {
    if (!dirty || filePath.empty()) return true;
    std::ostringstream out;
    out << kHeader << '\n';
    for (const auto& [girl, term] : Set()) out << girl << ' ' << term << '\n';
    out << "end " << Set().size() << '\n';
    std::string data = out.str();
    std::string why;
    if (!WriteFileAtomically(filePath, data, why)) {
        Log::Error("SEEN: saving " + filePath + " failed: " + why);
        return false;
    }
    // A failed write leaves dirty up, so the next Save tries again.
    dirty = false;
    return true;
}

bool SeenLines::Seen(int girl, const std::string& term) {
    if (!loaded) Load();
    return Set().count({girl, term}) > 0;
}

void SeenLines::Mark(int girl, const std::string& term) {
    // Either kind of term would break the file: an empty one fails the length check in Load, and a
    // newline splits the pair over two lines.
    if (term.empty() || term.find('\n') != std::string::npos) return;
    if (!loaded) Load();
    if (Set().emplace(girl, term).second) dirty = true;
}

size_t SeenLines::Size() { return Set().size(); }
void SeenLines::Clear() {
    Set().clear();
    // With dirty down, a later Save does not write the emptied set over the file.
    dirty = false;
}

}  // namespace kemora
