// The engine log: three levels (info, warning, error) written to the console and an optional file.
// Listeners see every line; the test world uses one to capture what the game logged.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace kemora {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Listener = std::function<void(LogLevel, const std::string&)>;

    static void Info(std::string_view line);
    static void Warning(std::string_view line);
    static void Error(std::string_view line);
    static void Write(LogLevel level, std::string_view line);

    // Console output can be silenced (tests, benchmarks); the file and listeners still get lines.
    static void SetConsole(bool on);
    // Adds a file sink; an empty path removes it. Returns false (and logs an error) when the file
    // cannot be opened.
    static bool SetFile(const std::string& path);
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    // Outside text (a path, a name, a reason from a file) made safe for one log line: control
    // characters and bytes that are not UTF-8 are written as \n, \t or \xNN and a backslash
    // is doubled, so such text can neither start a forged line nor break the log's encoding.
    static std::string Escaped(std::string_view text);
};

}  // namespace kemora
