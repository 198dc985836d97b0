// The content watch on inotify; elsewhere a watch that is never on.
#include "engine/core/ContentWatcher.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/core/Log.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/inotify.h>
#include <unistd.h>
// Picks one of the two sets of ContentWatcher methods below.
#define KEMORA_INOTIFY 1
#endif

namespace kemora {

bool IsEditorLeftover(const std::string& name) {
    // The empty name must go first: the tests after it read the first and last characters.
    if (name.empty() || name[0] == '.' || name[0] == '#') return true;
    if (name.back() == '~') return true;
    // Each tail is four characters long, which the fixed 4 below relies on.
    for (const char* tail : {".swp", ".swx", ".tmp"})
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, tail) == 0) return true;
    // vim's probe file: a bare number
    return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

#ifdef KEMORA_INOTIFY

namespace {
// Covers saving in place (IN_CLOSE_WRITE) as well as renaming a new file over the old one
// (IN_MOVED_TO). IN_CREATE and IN_MODIFY can arrive before the writer is done; its close then
// reports the file again.
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_MODIFY;
}

ContentWatcher::ContentWatcher(std::string dir) : dir_(std::move(dir)) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        Log::Warning("CONTENT WATCH: inotify is not available; F5 reloads the content");
        return;
    }
    AddTree("");
    // AddTree returns before going deeper when a folder cannot be watched, so an empty map means
    // that the top folder itself failed.
    if (folders_.empty()) {
        Log::Warning("CONTENT WATCH: cannot watch " + dir_ + "; F5 reloads the content");
        close(fd_);
        fd_ = -1;
    }
}

ContentWatcher::~ContentWatcher() {
    if (fd_ >= 0) close(fd_);
}

// The watch is set before the folder is listed, so a subfolder made in between shows up in the
// listing or as an event. Adding a folder twice is harmless: inotify returns the same descriptor,
// and its entry just gets the current path, as after a rename.
void ContentWatcher::AddTree(const std::string& relative) {
    namespace fs = std::filesystem;
    const std::string path = relative.empty() ? dir_ : dir_ + "/" + relative;
    int wd = inotify_add_watch(fd_, path.c_str(), kFileEvents | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (wd < 0) return;
    folders_[wd] = relative;
    std::error_code ec;
    for (auto it = fs::directory_iterator(path, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code kindEc;
        // Linked folders are skipped, so a link back up the tree cannot make the recursion
        // endless.
        if (!it->is_directory(kindEc) || it->is_symlink(kindEc)) continue;
        const std::string name = it->path().filename().string();
        if (IsEditorLeftover(name)) continue;
        AddTree(relative.empty() ? name : relative + "/" + name);
    }
}

std::vector<std::string> ContentWatcher::Poll() {
    std::vector<std::string> changed;
    if (fd_ < 0) return changed;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;  // EAGAIN: nothing more queued
        for (char* p = buffer; p < buffer + n;) {
            auto* e = reinterpret_cast<inotify_event*>(p);
            // Moved on before any `continue` below, or a skipped event would be read forever.
            p += sizeof(inotify_event) + e->len;
            // An overflow event belongs to no watch, so it must be caught before the folder lookup
            // drops it.
            if (e->mask & IN_Q_OVERFLOW) {
                changed.emplace_back("");  // events were lost: the whole folder counts as changed
                continue;
            }
            auto folder = folders_.find(e->wd);
            if (folder == folders_.end() || e->len == 0) continue;
            const std::string name = e->name;
            if (IsEditorLeftover(name)) continue;
            const std::string rel = folder->second.empty() ? name : folder->second + "/" + name;
            if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO))) AddTree(rel);
            // One save can raise several events; the path is kept once.
            if (std::find(changed.begin(), changed.end(), rel) == changed.end()) changed.push_back(rel);
        }
    }
    return changed;
}

#else

// fd_ keeps its -1, so watching() stays false.
ContentWatcher::ContentWatcher(std::string dir) : dir_(std::move(dir)) {}
ContentWatcher::~ContentWatcher() = default;
void ContentWatcher::AddTree(const std::string&) {}
std::vector<std::string> ContentWatcher::Poll() { return {}; }

#endif

}  // namespace kemora
