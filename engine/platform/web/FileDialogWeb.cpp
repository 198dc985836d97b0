// The browser's "open file" dialog: a file input (on phones it offers the camera roll and the
// camera). The page copies the chosen file into the in-memory file system and calls back
// kemora_web_file_picked with its path (empty when the picker was cancelled); Poll() then hands
// it to the waiting callback on the main loop, as on the desktop.
#include <emscripten.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/services/FileDialog.h"

namespace kemora {

namespace {
constexpr pid_t kPageDialog = 1;  // pid_ marks "the page's picker is open"
// What the page answered, waiting for the next Poll().
bool g_answered = false;
std::optional<std::string> g_answer;
}  // namespace

FileDialog::~FileDialog() = default;

FileDialog& FileDialog::Shared() {
    static FileDialog dialog;
    return dialog;
}

void FileDialog::Deliver(std::optional<std::string> result) {
    pid_ = -1;
    result_ = std::move(result);
    pending_ = true;
}

bool FileDialog::Spawn(const std::vector<std::string>&) { return false; }

void FileDialog::OpenFile(const FileDialogOptions& options, Callback callback) {
    if (IsOpen()) {
        Log::Warning("File dialog already open");
        if (callback) callback(std::nullopt);
        return;
    }
    callback_ = std::move(callback);
    if (const char* picked = std::getenv("KEMORA_PICK_FILE")) {
        Deliver(*picked ? std::optional<std::string>(picked) : std::nullopt);
        return;
    }
    std::string accept = "image/*";
    for (const auto& filter : options.filters)
        for (const auto& ext : filter.extensions) accept += ",." + ext;
    pid_ = kPageDialog;
    g_answered = false;
    int shown = EM_ASM_INT({ return Module.kemoraPickFile ? Module.kemoraPickFile(UTF8ToString($0)) : 0; },
                           accept.c_str());
    if (!shown) {
        Log::Error("File dialog unavailable in this page");
        Deliver(std::nullopt);
    }
}

void FileDialog::Poll() {
    if (pid_ == kPageDialog && g_answered) {
        g_answered = false;
        Deliver(std::move(g_answer));
        g_answer.reset();
    }
    if (!pending_) return;
    pending_ = false;
    Callback callback = std::move(callback_);
    callback_ = nullptr;
    if (callback) callback(std::move(result_));
    result_.reset();
}

std::optional<std::string> FileDialog::OpenFileBlocking(const FileDialogOptions&) {
    Log::Warning("File dialog: blocking pickers are not available in the browser");
    return std::nullopt;
}

}  // namespace kemora

extern "C" EMSCRIPTEN_KEEPALIVE void kemora_web_file_picked(const char* path) {
    kemora::g_answer = path && *path ? std::optional<std::string>(path) : std::nullopt;
    kemora::g_answered = true;
}
