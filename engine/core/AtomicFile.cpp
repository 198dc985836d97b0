// Atomic file replacement for the small files the game keeps beside the preference store.
#include "engine/core/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/core/PersistentStorage.h"

namespace kemora {
namespace {

// WriteFileAtomically fills a temporary file through WriteAll, syncs and closes it, and only then
// renames it over the target, so the target's name never refers to partial text. Failures up to
// and including the rename remove the temporary file and return false.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal may interrupt the write before any byte is taken, so it is retried; a short
        // write just continues from done.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& why) {
    const std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // It sits in the target's folder because rename cannot cross file systems. mkstemp fills in
    // the Xs in place, so tmpl then holds the real name.
    std::string tmpl = path + ".tmp.XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        why = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    // Saved because close may overwrite errno.
    const int writeErrno = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(tmpl.c_str());
        why = std::string("cannot write: ") + std::strerror(written ? errno : writeErrno);
        return false;
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        why = std::string("cannot rename: ") + std::strerror(errno);
        ::unlink(tmpl.c_str());
        return false;
    }
    const std::string dir = target.parent_path().string();
    // The rename has already happened, so failing to open or sync the folder does not turn the
    // result into false.
    if (const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    PersistentStorage::Flush();
    return true;
}

}  // namespace kemora
