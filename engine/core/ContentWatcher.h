// Watches a content folder and every folder below it for files an editor writes, creates,
// renames or deletes (inotify on Linux). Where the platform has no such watch (the browser
// build) `watching()` is false and nothing is ever reported: a key still asks for a reload.
// The watch never blocks: `Poll` reads what the kernel queued since the last call.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace kemora {

class ContentWatcher {
public:
    explicit ContentWatcher(std::string dir);
    ~ContentWatcher();
    ContentWatcher(const ContentWatcher&) = delete;
    ContentWatcher& operator=(const ContentWatcher&) = delete;

    bool watching() const { return fd_ >= 0; }
    const std::string& dir() const { return dir_; }
    // The files changed since the last call, as paths below the folder ("levels/level_03.json"),
    // each once, in the order first seen. Editor leftovers (hidden files, "~" backups, swap
    // files) are not changes. A folder made later is watched from then on.
    std::vector<std::string> Poll();

private:
    void AddTree(const std::string& relative);

    std::string dir_;
    int fd_ = -1;
    std::map<int, std::string> folders_;  // watch descriptor -> folder below dir_ ("" for dir_ itself)
};

// Whether a file name is an editor's leftover rather than content (".level_03.json.swp",
// "level_03.json~", "4913", "#vi.json#").
bool IsEditorLeftover(const std::string& name);

}  // namespace kemora
