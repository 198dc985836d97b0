// The one atomic writer of the files the game keeps.
#include "engine/core/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

#include "engine/core/PersistentStorage.h"

namespace kemora {
namespace {

// Saves text by writing a fresh temporary file beside the target, syncing it and renaming it over
// the target, so the path holds either the old contents or the new, never half of them.
// WriteFileAtomically consults the test hook first, then goes through CreateTemporary and
// WriteAll. A failure up to and including the rename returns false with the reason in `why` and
// leaves the target's contents alone.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal arrived before any byte was written, so the same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            // A write of zero bytes sets no errno, so one is supplied for the caller's message;
            // retrying could loop forever.
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::mutex hookMutex;
std::function<int(const std::string&)> writeHook;

// Calls a copy outside the lock, so a hook may itself replace the hook. Nonzero is an errno value
// to fail with.
int RunHook(const std::string& path) {
    std::function<int(const std::string&)> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = writeHook;
    }
    return hook ? hook(path) : 0;
}

// <path>.tmp.<pid>.<n>.<random>: new for every save, so a name planted earlier (a link, a
// folder) is never written through; O_EXCL | O_NOFOLLOW refuse anything already there.
int CreateTemporary(const std::string& path, std::string& tmp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 8; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".tmp.%d.%u.%08x", static_cast<int>(::getpid()), ++counter,
                      static_cast<unsigned>(std::random_device{}()));
        tmp = path + suffix;
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name collision is worth another attempt; other errors return at once with errno
        // intact.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

void SetWriteHookForTests(std::function<int(const std::string& path)> hook) {
    std::lock_guard lock(hookMutex);
    writeHook = std::move(hook);
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& why) {
    if (int injected = RunHook(path); injected != 0) {
        why = std::string("cannot write: ") + std::strerror(injected);
        return false;
    }
    const std::filesystem::path target(path);
    std::error_code ec;
    // The error code is not checked here: if the folder is missing, creating the temporary fails
    // and reports it.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::string tmp;
    const int fd = CreateTemporary(path, tmp);
    if (fd < 0) {
        why = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
    // The sync comes before the rename, so that after a crash the name does not point at data that
    // never reached the disk.
    bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    // Saved now because close may overwrite errno; a close error is reported only if everything
    // before it succeeded.
    int err = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        err = errno;
    }
    if (!written) {
        ::unlink(tmp.c_str());
        why = std::string("cannot write: ") + std::strerror(err);
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        // The message is built before unlink, which could change errno.
        why = std::string("cannot rename: ") + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    const std::string dir = target.parent_path().string();
    // Syncing the folder makes the rename itself durable. It is best effort: the new file is
    // already in place, so a failure here is ignored.
    if (const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    PersistentStorage::Flush();
    return true;
}

}  // namespace kemora
