// Child-process file dialog: the argv is built here and passed to posix_spawnp, so a title or
// folder never passes through a shell; the child's stdout is read through a non-blocking pipe.
#include "engine/services/FileDialog.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// OpenFile stores the callback and either takes the path from the environment or starts a child
// process. Poll gathers the child's output, collects its exit status and turns both into a result.
// Deliver only parks a result, so an accepted request hears back from Poll and not from inside
// OpenFile. A positive pid_ means a child is running with pipe_ as the read end of its output, and
// pending_ means a result is waiting; either one makes the dialog count as open. No lock guards
// this state, so use one instance from one thread.
extern char** environ;

namespace kemora {
namespace {

std::vector<std::string> ZenityCommand(const FileDialogOptions& options) {
    std::vector<std::string> argv = {"zenity", "--file-selection"};
    if (!options.title.empty()) argv.push_back("--title=" + options.title);
    if (!options.directory.empty()) {
        std::string dir = options.directory;
        // The trailing slash makes zenity open this folder instead of treating its last part as a
        // file name.
        if (dir.back() != '/') dir += '/';
        argv.push_back("--filename=" + dir);
    }
    for (const FileDialogFilter& filter : options.filters) {
        // A filter "Images" with png and jpg becomes "--file-filter=Images | *.png *.jpg".
        std::string arg = "--file-filter=" + filter.name + " |";
        for (const std::string& ext : filter.extensions) arg += " *." + ext;
        argv.push_back(arg);
    }
    return argv;
}

std::vector<std::string> KdialogCommand(const FileDialogOptions& options) {
    std::vector<std::string> argv = {"kdialog"};
    if (!options.title.empty()) {
        argv.push_back("--title");
        argv.push_back(options.title);
    }
    argv.push_back("--getopenfilename");
    // The start folder is a positional argument that comes before the filters, so it needs a value
    // even when none was given.
    argv.push_back(options.directory.empty() ? "." : options.directory);
    std::string filters;
    for (const FileDialogFilter& filter : options.filters) {
        // kdialog takes all filters in one argument, one per line, such as "Images (*.png *.jpg)".
        if (!filters.empty()) filters += '\n';
        filters += filter.name + " (";
        for (std::size_t i = 0; i < filter.extensions.size(); ++i) {
            filters += (i ? " *." : "*.") + filter.extensions[i];
        }
        filters += ')';
    }
    if (!filters.empty()) argv.push_back(filters);
    return argv;
}

}  // namespace

FileDialog::~FileDialog() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Reaps the child so that no zombie is left; this blocks until it has exited.
        waitpid(pid_, nullptr, 0);
    }
    if (pipe_ >= 0) close(pipe_);
}

FileDialog& FileDialog::Shared() {
    static FileDialog dialog;
    return dialog;
}

void FileDialog::Deliver(std::optional<std::string> result) {
    result_ = std::move(result);
    pending_ = true;
}

bool FileDialog::Spawn(const std::vector<std::string>& args) {
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child; the duplicate placed on its
    // stdout does not inherit the flag and stays open.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    std::vector<char*> argv;
    // These pointers borrow from args, which must stay unchanged until the spawn call returns.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // GTK and KDE chatter on stderr; it is not ours to show.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or the pipe would never report end of output.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    // Without this, a read in Poll would stall the game loop while the user is still choosing.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    pipe_ = fds[0];
    output_.clear();
    return true;
}

void FileDialog::OpenFile(const FileDialogOptions& options, Callback callback) {
    if (IsOpen()) {
        Log::Warning("File dialog already open");
        // The refused request hears back at once, with nothing chosen.
        if (callback) callback(std::nullopt);
        return;
    }
    callback_ = std::move(callback);
    if (const char* picked = std::getenv("KEMORA_PICK_FILE")) {
        Deliver(*picked ? std::optional<std::string>(picked) : std::nullopt);
        return;
    }
    // kdialog is tried only when zenity could not be started, not when zenity runs and then fails.
    if (Spawn(ZenityCommand(options)) || Spawn(KdialogCommand(options))) return;
    Log::Error("File dialog unavailable: install zenity or kdialog");
    Deliver(std::nullopt);
}

void FileDialog::Poll() {
    if (pid_ > 0) {
        char buffer[4096];
        // The pipe is drained before the exit check, since a child blocked on a full pipe could
        // never exit.
        for (;;) {
            const ssize_t n = read(pipe_, buffer, sizeof buffer);
            if (n > 0) {
                output_.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;  // EAGAIN (nothing yet) or end of output
        }
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == 0) return;  // still open
        // Collect whatever the child wrote just before it exited.
        for (ssize_t n; (n = read(pipe_, buffer, sizeof buffer)) > 0;) {
            output_.append(buffer, static_cast<std::size_t>(n));
        }
        close(pipe_);
        pipe_ = -1;
        pid_ = -1;
        std::optional<std::string> chosen;
        if (done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            // Only the first line counts: "/tmp/a.png" followed by a newline gives "/tmp/a.png".
            // Empty output with status 0 is reported as no choice.
            std::string path = output_.substr(0, output_.find('\n'));
            if (!path.empty() && path.back() == '\r') path.pop_back();
            if (!path.empty()) chosen = path;
        } else if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 1) {
            // Exit status 1 is the cancel button; anything else is a failure of the program.
            Log::Warning("File dialog ended without a choice (status " + std::to_string(status) + ")");
        }
        output_.clear();
        Deliver(std::move(chosen));
    }
    if (pending_) {
        // All state is cleared before the callback runs, so the callback may open another dialog
        // straight away without being refused or having its request overwritten.
        pending_ = false;
        Callback callback = std::move(callback_);
        callback_ = nullptr;
        std::optional<std::string> result = std::move(result_);
        result_.reset();
        if (callback) callback(std::move(result));
    }
}

std::optional<std::string> FileDialog::OpenFileBlocking(const FileDialogOptions& options) {
    // A separate instance leaves the shared dialog's state alone. The callback may capture locals
    // by reference because this function does not return before it has run.
    FileDialog dialog;
    std::optional<std::string> chosen;
    bool finished = false;
    dialog.OpenFile(options, [&](std::optional<std::string> path) {
        chosen = std::move(path);
        finished = true;
    });
    while (!finished) {
        dialog.Poll();
        if (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return chosen;
}

}  // namespace kemora
