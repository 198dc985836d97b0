// FileDialog with stand-in dialog programs on PATH: the exact argv (no shell in between), the
// chosen path, cancel, the kdialog fallback, no program at all, and the KEMORA_PICK_FILE setting.
#include "engine/services/FileDialog.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace kemora {
namespace {

namespace fs = std::filesystem;

// Runs FileDialog against small shell scripts that take the place of the desktop's dialog
// programs, and checks what they were called with and what came back. The fixture points PATH at a
// private directory, so a test decides which programs exist by writing them there. OpenFile only
// starts a request; the answer reaches the callback through Poll, which Pick repeats until it
// arrives. Log lines are collected along the way, because how much is logged, and at which level,
// is part of the expected behaviour.
FileDialogOptions AvatarOptions() {
    return FileDialogOptions{"Select Avatar", "", {{"Image Files", {"png", "jpg", "jpeg"}}}};
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // directories. Anything left under that name is deleted first, so an old `args` file
        // cannot pass for a fresh recording.
        dir_ = fs::temp_directory_path() / ("kemora_dialog_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        // PATH is replaced, not extended, so a zenity or kdialog installed on the machine is not
        // found. The scripts still start because they name /bin/sh by its full path.
        setenv("PATH", (dir_ / "bin").c_str(), 1);
        unsetenv("KEMORA_PICK_FILE");
        Log::SetConsole(false);
        listener_ = Log::AddListener([this](LogLevel level, const std::string& line) {
            lines_.push_back({level, line});
        });
    }
    void TearDown() override {
        // The listener captured this fixture, so it has to be removed before the fixture is
        // destroyed; a later log line would otherwise write into a dead object.
        Log::RemoveListener(listener_);
        setenv("PATH", oldPath_.c_str(), 1);
        unsetenv("KEMORA_PICK_FILE");
        fs::remove_all(dir_);
    }

    // A stand-in dialog: records its arguments one per line, prints `output`, exits with `code`.
    void FakeProgram(const std::string& name, const std::string& output, int code) {
        // The output is placed between single quotes in the script, so `$(...)` and backticks in
        // it are printed as they stand. For the same reason it must not contain a single quote
        // itself.
        const fs::path script = dir_ / "bin" / name;
        std::ofstream(script) << "#!/bin/sh\n"
                              << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (dir_ / "args").string() << "'\n"
                              << "printf '%s\\n' '" << output << "'\n"
                              << "exit " << code << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    // Gives an empty list when no script has run, since the file is not there to open. An argument
    // containing a line break would be read back as two.
    std::vector<std::string> RecordedArgs() const {
        std::vector<std::string> args;
        std::ifstream in(dir_ / "args");
        for (std::string line; std::getline(in, line);) args.push_back(line);
        return args;
    }

    // Opens the dialog and polls until its callback ran; the deadline only guards against a hang.
    std::optional<std::string> Pick(FileDialog& dialog, const FileDialogOptions& options) {
        std::optional<std::string> chosen;
        // Needed besides `chosen`, which is empty both after a cancel and when no answer has come
        // at all.
        bool done = false;
        dialog.OpenFile(options, [&](std::optional<std::string> path) {
            chosen = std::move(path);
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            dialog.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(done);
        EXPECT_FALSE(dialog.IsOpen());
        return chosen;
    }

    fs::path dir_;
    std::string oldPath_;
    int listener_ = 0;
    std::vector<std::pair<LogLevel, std::string>> lines_;
};

TEST_F(FileDialogTest, ZenityGetsAnArgvAndItsAnswerIsTakenVerbatim) {
    const std::string path = "/home/an nhiên/ảnh $(touch pwned); `x`.jpg";
    FakeProgram("zenity", path, 0);
    // Both programs are present, and the differing answers show that zenity is the one preferred.
    FakeProgram("kdialog", "/wrong", 0);
    FileDialog dialog;
    FileDialogOptions options = AvatarOptions();
    options.directory = "/tmp/start; touch pwned";
    EXPECT_EQ(Pick(dialog, options), path);
    // The title, directory and filter each stay inside a single argument, spaces and semicolon
    // included. The directory also gains a closing slash, and the bare extensions become `*.png`
    // style patterns.
    EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{"--file-selection", "--title=Select Avatar",
                                                        "--filename=/tmp/start; touch pwned/",
                                                        "--file-filter=Image Files | *.png *.jpg *.jpeg"}));
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_TRUE(lines_.empty());
}

TEST_F(FileDialogTest, CancelGivesNothingAndLogsNothing) {
    // The script prints only a line break and exits with 1, which must count as a player's
    // decision and not as an error worth logging.
    FakeProgram("zenity", "", 1);
    FileDialog dialog;
    EXPECT_EQ(Pick(dialog, AvatarOptions()), std::nullopt);
    EXPECT_TRUE(lines_.empty());
}

TEST_F(FileDialogTest, KdialogServesWhenZenityIsMissing) {
    FakeProgram("kdialog", "/photos/me.png", 0);
    FileDialog dialog;
    EXPECT_EQ(Pick(dialog, AvatarOptions()), "/photos/me.png");
    // kdialog takes the same request in another form: title and directory are separate arguments,
    // the filter puts its patterns in brackets, and an unset directory becomes `.`.
    EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{"--title", "Select Avatar", "--getopenfilename", ".",
                                                        "Image Files (*.png *.jpg *.jpeg)"}));
}

TEST_F(FileDialogTest, NoDialogProgramIsOneLogLineAndNoChoice) {
    FileDialog dialog;
    EXPECT_EQ(Pick(dialog, AvatarOptions()), std::nullopt);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].first, LogLevel::Error);
}

TEST_F(FileDialogTest, PickFileSettingAnswersWithoutADialog) {
    // This zenity is a trap: had it been started, it would have left an `args` file, whose absence
    // is checked further down.
    FakeProgram("zenity", "/wrong", 0);
    setenv("KEMORA_PICK_FILE", "/data/photo one.jpg", 1);
    FileDialog dialog;
    bool called = false;
    dialog.OpenFile(AvatarOptions(), [&](std::optional<std::string>) { called = true; });
    EXPECT_FALSE(called);  // delivered by Poll, like a real dialog
    EXPECT_TRUE(dialog.IsOpen());
    dialog.Poll();
    EXPECT_TRUE(called);
    // Using the same object again shows that a delivered answer leaves the dialog free for a new
    // request.
    EXPECT_EQ(Pick(dialog, AvatarOptions()), "/data/photo one.jpg");
    EXPECT_FALSE(fs::exists(dir_ / "args"));

    setenv("KEMORA_PICK_FILE", "", 1);  // empty: the player cancelled
    EXPECT_EQ(Pick(dialog, AvatarOptions()), std::nullopt);
}

TEST_F(FileDialogTest, SecondRequestWhileOpenIsRefused) {
    setenv("KEMORA_PICK_FILE", "/a.png", 1);
    FileDialog dialog;
    // `second` starts with a value so that finding it empty proves its callback ran. That happens
    // inside the refused OpenFile call, before any Poll, while the first request stays pending and
    // still gets its answer.
    std::optional<std::string> first, second = "unset";
    dialog.OpenFile(AvatarOptions(), [&](std::optional<std::string> p) { first = p; });
    dialog.OpenFile(AvatarOptions(), [&](std::optional<std::string> p) { second = p; });
    EXPECT_EQ(second, std::nullopt);
    dialog.Poll();
    EXPECT_EQ(first, "/a.png");
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].first, LogLevel::Warning);
}

}  // namespace
}  // namespace kemora
