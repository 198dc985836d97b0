// The desktop "open file" dialog: runs zenity (or kdialog when zenity is missing) as a child
// process without a shell and delivers the chosen path through Poll(), so the game loop keeps going.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kemora {

struct FileDialogFilter {
    std::string name;                     // "Image Files"
    std::vector<std::string> extensions;  // without dots: "png", "jpg", "jpeg"
};

struct FileDialogOptions {
    std::string title;
    std::string directory;  // start folder; empty for the program's default
    std::vector<FileDialogFilter> filters;
};

// Setting the environment variable KEMORA_PICK_FILE skips the dialog: its value is returned as the
// chosen path (an empty value counts as a cancelled dialog). Tests and scripted demos use it.
class FileDialog {
public:
    // Gets the chosen path, or nothing when the dialog was cancelled or could not be shown.
    using Callback = std::function<void(std::optional<std::string>)>;

    FileDialog() = default;
    ~FileDialog();  // a dialog still open is closed (its process terminated) without a callback
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;

    // The process-wide dialog the game uses; the main loop polls it every frame.
    static FileDialog& Shared();

    // Opens a single-selection dialog. The callback runs exactly once, from a later Poll(). While
    // a dialog is open another request is refused: a warning, and its callback gets nothing at once.
    void OpenFile(const FileDialogOptions& options, Callback callback);
    // Runs the callback when the dialog has ended; cheap when nothing is open.
    void Poll();
    bool IsOpen() const { return pid_ > 0 || pending_; }

    // Shows the dialog and waits for it. Blocks the calling thread: tools only.
    static std::optional<std::string> OpenFileBlocking(const FileDialogOptions& options);

private:
    void Deliver(std::optional<std::string> result);
    bool Spawn(const std::vector<std::string>& argv);

    Callback callback_;
    bool pending_ = false;  // a result is waiting for the next Poll()
    std::optional<std::string> result_;
    pid_t pid_ = -1;
    int pipe_ = -1;
    std::string output_;
};

}  // namespace kemora
