// Runs the built kemora executable as a whole process, the way a player or a tester starts it,
// and makes fresh data folders for such runs.
#pragma once
#include <string>

namespace kemora {

struct ProcessResult {
    int status;       // the exit code; -1 when the process could not start or did not exit normally
    std::string out;  // everything it wrote to stdout (and stderr, when merged)
};

// What becomes of the process's stderr, where the log lines go.
enum class Stderr { Merge, Discard };

// Runs KEMORA_BIN with `args` (through the shell) and waits for it to end.
ProcessResult RunKemora(const std::string& args, Stderr err = Stderr::Merge);

// A new empty folder /tmp/kemora-<tag>-XXXXXX.
std::string TempDir(const std::string& tag);

}  // namespace kemora
