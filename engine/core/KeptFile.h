// The one way the game reads a file it keeps in its data folder (the preference store, the
// memories, the seen lines, the remote configuration cache, the services settings, photo slots)
// and the rules every such file follows:
//   - only a regular file is read, never more than a cap, and the open never blocks (a FIFO, a
//     device or a link to /dev/zero is refused at once instead of hanging or filling memory);
//   - a file that is there but cannot be read is never written over: it is marked blocked for
//     the run, saves to it are refused and the player is told on screen;
//   - a damaged file is kept aside as <name>.corrupt-<time>[-N] before anything replaces it;
//   - temporaries of saves that were killed half way are removed at start.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace kemora {

struct KeptFileRead {
    enum class Status {
        Ok,          // `bytes` holds the whole file
        Missing,     // nothing there (or a folder on the way is missing): a first run
        Unreadable,  // there, but it could not be opened or read (permissions, I/O error)
        NotAFile,    // a FIFO, a device, a folder, a socket
        TooLarge,    // a regular file past the cap
    };
    Status status = Status::Missing;
    std::string bytes;
    std::string why;  // one short phrase for a status other than Ok and Missing

    bool ok() const { return status == Status::Ok; }
    // The file is there and must not be replaced: it was not read for a reason that says
    // nothing about its contents (permissions, a special file).
    bool mustKeep() const { return status == Status::Unreadable || status == Status::NotAFile; }
};

// Reads the whole file at `path` under the rules above (links to regular files are followed).
KeptFileRead ReadKeptFile(const std::string& path, std::size_t maxBytes);

// Keeps a damaged file aside as <path>.corrupt-<time>, adding -1, -2 ... when that name is
// taken, so no earlier set-aside file is replaced. With `move` the file leaves its name (the
// caller starts afresh); without, a second name is made for it (the caller rewrites the
// original from what it could read). Returns the new name, or "" when it could not be made.
std::string SetAside(const std::string& path, bool move);

// Removes the temporaries that saves of `path` left when the process was killed half way
// (<name>.tmp.*, <name>.tmp-*): plain files and links only, a link itself and never what it
// points to; a folder there is left alone (saves make a fresh name and never write through it).
// Returns how many were removed.
int RemoveStaleTemporaries(const std::string& path);
// The same for every file of `folder` (the data folder at start).
int RemoveStaleTemporariesIn(const std::string& folder);

// The files of this run that could not be read and are kept as they are (no save replaces them).
class KeptFiles {
public:
    struct Blocked {
        std::string path;
        std::string why;
    };
    // Marks `path` as not to be written this run (logs one line naming it and why).
    static void Block(const std::string& path, const std::string& why, const std::string& tag);
    static bool IsBlocked(const std::string& path);
    static void Unblock(const std::string& path);  // the owner read it after all, or let it go
    static std::vector<Blocked> blocked();
    // Grows whenever a file is blocked: the on-screen notice tells the player about new ones.
    static int generation();
};

}  // namespace kemora
