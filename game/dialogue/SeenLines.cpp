// The seen-lines file: read with every line checked, written whole and atomically.
#include "game/dialogue/SeenLines.h"

#include "engine/core/DataDir.h"
#include "engine/core/KeptFile.h"
#include "engine/core/Log.h"
#include "engine/core/SaveWriter.h"

namespace kemora {

namespace {

constexpr const char* kHeader = "kemora-seen-lines 1";
constexpr size_t kMaxFileBytes = 8u << 20;
std::string filePath;
bool dirty = false;
bool loaded = false;

// Reads every whole line of the file's text into `read`. `damage` names the first thing left
// out (empty when the file was whole); false when the text is not a seen-lines file at all.
bool Parse(const std::string& text, std::set<std::pair<int, std::string>>& read, std::string& damage) {
    bool ended = false;
    size_t at = 0;
    auto nextLine = [&](std::string& line, bool& whole) {
        if (at >= text.size()) return false;
        size_t nl = text.find('\n', at);
        whole = nl != std::string::npos;
        line = text.substr(at, whole ? nl - at : std::string::npos);
        at = whole ? nl + 1 : text.size();
        return true;
    };
    std::string line;
    bool whole = false;
    if (!nextLine(line, whole) || !whole || line != kHeader) return false;
    while (nextLine(line, whole)) {
        if (line.rfind("end ", 0) == 0) {
            if (line.substr(4) != std::to_string(read.size()))
                damage = "it says " + line.substr(4) + " lines and holds " + std::to_string(read.size());
            ended = true;
            break;
        }
        if (!whole) break;  // a last line cut short may name another line: left out
        if (line.size() < 3 || line[1] != ' ' || line[0] < '0' || line[0] > '2') {
            if (damage.empty()) damage = "a line that is not a girl and a line name";
            continue;
        }
        read.emplace(line[0] - '0', line.substr(2));
    }
    if (!ended && damage.empty()) damage = "it is cut short";
    return true;
}

// A file kept because it could not be read at start is read again before a save: once it can
// be read, its lines join the set (seen lines only ever add up) and saving goes on.
bool ReadBlockedFileAgain(std::set<std::pair<int, std::string>>& read) {
    KeptFileRead file = ReadKeptFile(filePath, kMaxFileBytes);
    if (file.mustKeep()) return false;  // still not readable: still kept as it is
    std::string damage;
    if (file.ok() && Parse(file.bytes, read, damage)) {
        if (!damage.empty()) SetAside(filePath, false);
    } else if (file.status != KeptFileRead::Status::Missing) {
        SetAside(filePath, true);  // not a seen-lines file: kept aside whole
    }
    KeptFiles::Unblock(filePath);
    Log::Info("SEEN: " + Log::Escaped(filePath) + " can be read again; its lines are kept and saving goes on");
    return true;
}

}  // namespace

std::set<std::pair<int, std::string>>& SeenLines::Set() {
    static std::set<std::pair<int, std::string>> s;
    return s;
}

const std::string& SeenLines::path() { return filePath; }

bool SeenLines::Load(const std::string& path) {
    const std::string next = path.empty() ? DataDir::File(kFileName) : path;
    SaveWriter::Wait(next);  // the last save of this file lands before it is read back
    filePath = next;
    Set().clear();
    dirty = false;
    loaded = true;
    KeptFileRead file = ReadKeptFile(filePath, kMaxFileBytes);
    if (file.status == KeptFileRead::Status::Missing) {
        KeptFiles::Unblock(filePath);
        return true;  // no file yet
    }
    if (file.mustKeep()) {
        KeptFiles::Block(filePath, file.why, "SEEN");
        return false;
    }
    KeptFiles::Unblock(filePath);  // read now: its lines are in the set, or it is kept aside
    std::set<std::pair<int, std::string>> read;
    std::string damage;
    const bool headed = file.ok() && Parse(file.bytes, read, damage);
    if (!headed) {
        std::string aside = SetAside(filePath, true);
        Log::Error("SEEN: " + Log::Escaped(filePath) + " is damaged (" + (file.ok() ? std::string("not a seen-lines file") : file.why) +
                   "); the seen lines start empty, " +
                   (aside.empty() ? std::string("the file could not be kept aside") : "the file is kept as " + Log::Escaped(aside)));
        return false;
    }
    Set() = std::move(read);
    if (damage.empty()) return true;
    // Every whole line is kept; the file as it was is kept aside and written back clean.
    std::string aside = SetAside(filePath, false);
    Log::Error("SEEN: " + Log::Escaped(filePath) + " is damaged (" + damage + "); " + std::to_string(Set().size()) +
               " lines are kept, " +
               (aside.empty() ? std::string("the file could not be kept aside") : "the file as it was is kept as " + Log::Escaped(aside)));
    if (!aside.empty()) {
        dirty = true;
        Save();
    }
    return false;
}

bool SeenLines::Save() {
    if (!dirty || filePath.empty()) return true;
    if (KeptFiles::IsBlocked(filePath)) {
        std::set<std::pair<int, std::string>> read;
        if (!ReadBlockedFileAgain(read)) return false;
        Set().insert(read.begin(), read.end());
    }
    std::string data = std::string(kHeader) + "\n";
    for (const auto& [girl, term] : Set()) {
        data += static_cast<char>('0' + girl);
        data += ' ';
        data += term;
        data += '\n';
    }
    data += "end " + std::to_string(Set().size()) + "\n";
    std::string why;
    if (!SaveWriter::Write(filePath, std::move(data), "SEEN", why)) return false;
    dirty = false;
    return true;
}

bool SeenLines::Seen(int girl, const std::string& term) {
    if (!loaded) Load();
    return Set().count({girl, term}) > 0;
}

void SeenLines::Mark(int girl, const std::string& term) {
    if (girl < 0 || girl > 2 || term.empty() || term.find('\n') != std::string::npos) return;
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
