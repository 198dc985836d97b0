// The seen-lines file: read with every line checked, written whole and atomically.
#include "game/dialogue/SeenLines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/DataDir.h"
#include "engine/core/Log.h"

namespace kemora {

namespace {

constexpr const char* kHeader = "kemora-seen-lines 1";
std::string filePath;
bool dirty = false;
bool loaded = false;

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void FsyncDir(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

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
    loaded = true;
    std::ifstream in(filePath, std::ios::binary);
    if (!in) return true;  // no file yet
    std::set<std::pair<int, std::string>> read;
    std::string line;
    bool ok = static_cast<bool>(std::getline(in, line)) && line == kHeader;
    bool ended = false;
    while (ok && std::getline(in, line)) {
        if (line.rfind("end ", 0) == 0) {
            ended = line.substr(4) == std::to_string(read.size());
            break;
        }
        size_t sp = line.find(' ');
        if (sp != 1 || line[0] < '0' || line[0] > '2' || line.size() < 3) {
            ok = false;
            break;
        }
        read.emplace(line[0] - '0', line.substr(2));
    }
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
    std::filesystem::path target(filePath);
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::string tmp = filePath + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::Error("SEEN: cannot write " + tmp + ": " + std::strerror(errno));
        return false;
    }
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(tmp.c_str(), filePath.c_str()) != 0) {
        Log::Error("SEEN: saving " + filePath + " failed: " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    FsyncDir(target.parent_path());
    dirty = false;
    return true;
}

bool SeenLines::Seen(int girl, const std::string& term) {
    if (!loaded) Load();
    return Set().count({girl, term}) > 0;
}

void SeenLines::Mark(int girl, const std::string& term) {
    if (term.empty() || term.find('\n') != std::string::npos) return;
    if (!loaded) Load();
    if (Set().emplace(girl, term).second) dirty = true;
}

size_t SeenLines::Size() { return Set().size(); }
void SeenLines::Clear() {
    Set().clear();
    dirty = false;
}

}  // namespace kemora
