// Checked reads, set-aside copies and stale temporaries of the files kept in the data folder.
#include "engine/core/KeptFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "engine/core/Log.h"

namespace kemora {

namespace {

// Gives callers the whole contents of a file, or a status with a reason, and keeps a record of the
// files that must not be overwritten. ReadKeptFile checks the opened descriptor against the
// caller's cap but neither sets a file aside nor blocks it; the caller does that through SetAside
// or KeptFiles::Block. The blocked list is one mutex-guarded state for the whole process and only
// records paths, so a writer has to ask IsBlocked before replacing a file. The cleanup functions
// recognize leftovers by name, not by age, so they must run while no save is in progress.
std::string SizeText(std::size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Local time, to the second: two copies made within the same second get the same stamp, and
// SetAside tells them apart with a number.
std::string TimeStamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// A temporary of a save of <name>: <name>.tmp.<anything>, <name>.tmp-<anything> (the form of
// older builds' store saves) or the bare <name>.tmp that older writers used.
bool IsTemporaryName(const std::string& name, std::string* owner) {
    // "save.json.tmp" gives the owner "save.json"; a bare ".tmp" is no match, as it would leave an
    // empty owner.
    if (name.size() > 4 && name.ends_with(".tmp")) {
        if (owner) *owner = name.substr(0, name.size() - 4);
        return true;
    }
    for (const char* mark : {".tmp.", ".tmp-"}) {
        size_t at = name.rfind(mark);
        // There must be text on both sides of the mark. In "a.tmp.7" it sits at 1 and 1 + 5 < 7,
        // so the owner is "a"; "a.tmp." fails because 6 < 6 is false.
        if (at != std::string::npos && at > 0 && at + 5 < name.size()) {
            if (owner) *owner = name.substr(0, at);
            return true;
        }
    }
    return false;
}

int RemoveIfTemporary(const std::filesystem::path& entry) {
    std::error_code ec;
    // Looks at the link itself, so a link to a folder counts as a link and is unlinked, not
    // reported as a folder.
    auto st = std::filesystem::symlink_status(entry, ec);
    if (ec) return 0;
    if (std::filesystem::is_directory(st)) {
        Log::Warning("FILES: " + Log::Escaped(entry.string()) +
                     " is a folder where a temporary file was; left alone and bypassed");
        return 0;
    }
    return ::unlink(entry.c_str()) == 0 ? 1 : 0;  // a link itself, never what it points to
}

struct BlockedState {
    std::mutex mutex;
    std::vector<KeptFiles::Blocked> list;
    int generation = 0;
};
BlockedState& Blocks() {
    static BlockedState s;
    return s;
}

}  // namespace

KeptFileRead ReadKeptFile(const std::string& path, std::size_t maxBytes) {
    KeptFileRead r;
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait forever. Regular files
    // ignore the flag, and anything that is not a regular file is refused before a read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Saved at once, because the string work below may change errno.
        int err = errno;
        if (err == ENOENT || err == ENOTDIR) {
            r.status = KeptFileRead::Status::Missing;
            return r;
        }
        r.status = KeptFileRead::Status::Unreadable;
        r.why = std::string("cannot be opened: ") + std::strerror(err);
        if (err == ENXIO) {  // a socket or a FIFO's peer
            r.status = KeptFileRead::Status::NotAFile;
            r.why = "is not a regular file";
        }
        return r;
    }
    struct stat st {};
    // Examines the open descriptor rather than the path, so the answer is about the very file read
    // below even if the name has since been given to another one.
    if (::fstat(fd, &st) != 0) {
        r.status = KeptFileRead::Status::Unreadable;
        r.why = std::string("cannot be examined: ") + std::strerror(errno);
        ::close(fd);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.status = KeptFileRead::Status::NotAFile;
        r.why = std::string("is ") + KindOf(st.st_mode) + ", not a regular file";
        ::close(fd);
        return r;
    }
    // A file of exactly maxBytes is accepted; refusing here also keeps the resize below within the
    // cap.
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes) {
        r.status = KeptFileRead::Status::TooLarge;
        r.why = "is larger than " + SizeText(maxBytes);
        ::close(fd);
        return r;
    }
    r.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    // Read to the end even when the file grew since fstat, but never past the cap.
    for (;;) {
        if (done == r.bytes.size()) {
            // The buffer may grow to one byte past the cap, and that byte is what reveals a file
            // that is too large. With a cap of 1000 and a 1000-byte file, the buffer becomes 1001
            // and the next read returns 0, so the file is Ok; had the file grown, done would reach
            // 1001 and the loop would end here as TooLarge.
            if (r.bytes.size() > maxBytes) break;
            r.bytes.resize(std::min(maxBytes + 1, r.bytes.size() + 4096));
        }
        ssize_t n = ::read(fd, r.bytes.data() + done, r.bytes.size() - done);
        // A signal interrupted the read before any data came; nothing is lost by trying again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.status = KeptFileRead::Status::Unreadable;
            r.why = std::string("cannot be read: ") + std::strerror(errno);
            // A partial read is dropped, so bytes never holds half a file under a failing status.
            r.bytes.clear();
            ::close(fd);
            return r;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done > maxBytes) {
        r.status = KeptFileRead::Status::TooLarge;
        r.why = "is larger than " + SizeText(maxBytes);
        r.bytes.clear();
        return r;
    }
    // Cuts off the unused tail of the buffer, which also covers a file that shrank after fstat.
    r.bytes.resize(done);
    r.status = KeptFileRead::Status::Ok;
    return r;
}

// Tries the plain stamp, then -1 up to -999. Without `move` both names refer to the same file on
// disk, so the caller must put a new file in place of the original; writing into it would change
// the copy as well.
std::string SetAside(const std::string& path, bool move) {
    std::string base = path + ".corrupt-" + TimeStamp();
    for (int n = 0; n < 1000; ++n) {
        std::string aside = n == 0 ? base : base + "-" + std::to_string(n);
        if (::link(path.c_str(), aside.c_str()) == 0) {  // link() never replaces a name
            // The old name goes only after the new one exists, so the contents have a name at
            // every moment.
            if (move) ::unlink(path.c_str());
            return aside;
        }
        // Only a taken name is worth another try; any other error would come back for the next
        // name too.
        if (errno != EEXIST) break;
    }
    return "";
}

int RemoveStaleTemporaries(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path target(path);
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();
    int removed = 0;
    std::error_code ec;
    // A folder that cannot be opened sets ec, so the loop never runs and the result is 0; an error
    // part way ends the scan and keeps the count so far.
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string owner;
        // The owner must match the whole file name, so cleaning up for "a.json" leaves
        // "b.json.tmp" alone.
        if (IsTemporaryName(it->path().filename().string(), &owner) && owner == name) removed += RemoveIfTemporary(it->path());
    }
    return removed;
}

int RemoveStaleTemporariesIn(const std::string& folder) {
    namespace fs = std::filesystem;
    int removed = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (IsTemporaryName(it->path().filename().string(), nullptr)) removed += RemoveIfTemporary(it->path());
    if (removed > 0)
        Log::Info("FILES: removed " + std::to_string(removed) + " temporary file" + (removed == 1 ? "" : "s") +
                  " of saves cut short in " + Log::Escaped(folder));
    return removed;
}

void KeptFiles::Block(const std::string& path, const std::string& why, const std::string& tag) {
    {
        BlockedState& s = Blocks();
        std::lock_guard lock(s.mutex);
        for (auto& b : s.list)
            if (b.path == path) {
                // A path already on the list only gets its newest reason: no second log line and
                // no new generation, so the player is not told twice.
                b.why = why;
                return;
            }
        s.list.push_back({path, why});
        ++s.generation;
    }
    // Logged after the lock is released, so no other thread waits on the list while the line is
    // written.
    Log::Error(tag + ": " + Log::Escaped(path) + " " + why + "; it is kept as it is and nothing is saved over it while it cannot be read");
}

bool KeptFiles::IsBlocked(const std::string& path) {
    BlockedState& s = Blocks();
    std::lock_guard lock(s.mutex);
    // Paths are compared as plain text; the same file spelled another way does not match.
    for (auto& b : s.list)
        if (b.path == path) return true;
    return false;
}

void KeptFiles::Unblock(const std::string& path) {
    BlockedState& s = Blocks();
    std::lock_guard lock(s.mutex);
    // The generation is left as it is, so blocking this path again later counts as new.
    std::erase_if(s.list, [&](const Blocked& b) { return b.path == path; });
}

std::vector<KeptFiles::Blocked> KeptFiles::blocked() {
    BlockedState& s = Blocks();
    std::lock_guard lock(s.mutex);
    // Returns a copy, which the caller can walk without holding the lock.
    return s.list;
}

int KeptFiles::generation() {
    BlockedState& s = Blocks();
    std::lock_guard lock(s.mutex);
    return s.generation;
}

}  // namespace kemora
