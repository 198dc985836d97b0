// Log lines go through spdlog so the console and file sinks share one format.
#include "engine/core/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <map>
#include <memory>
#include <mutex>

namespace kemora {
namespace {

// Sends log lines to stderr, to an optional file and to registered listeners. Info, Warning and
// Error end in Write, which takes the mutex, writes to the sinks, copies the listener map and
// calls the listeners once the lock is released. The sinks, the console switch and the listeners
// sit in one shared state built on first use. Escaped touches none of it: callers apply it to
// outside text while building a line, since Write passes lines on as they come.
struct LogState {
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> console;
    std::shared_ptr<spdlog::logger> file;
    bool consoleOn = true;
    std::map<int, Log::Listener> listeners;
    int nextListener = 1;
};

// The state is allocated once and never deleted, so code that logs from a static destructor at
// exit still finds the mutex and the loggers alive.
LogState& State() {
    static LogState* state = [] {
        auto* s = new LogState;
        s->console = std::make_shared<spdlog::logger>(
            "kemora", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
        s->console->set_pattern("%^[%l]%$ %v");
        s->console->set_level(spdlog::level::info);
        return s;
    }();
    return *state;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return spdlog::level::info;
        case LogLevel::Warning: return spdlog::level::warn;
        case LogLevel::Error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

}  // namespace

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::Write(LogLevel level, std::string_view line) {
    LogState& s = State();
    std::map<int, Listener> listeners;
    {
        std::lock_guard lock(s.mutex);
        // The line is an argument to "{}" and not the format itself, so braces in it are printed
        // rather than parsed.
        if (s.consoleOn) s.console->log(ToSpd(level), "{}", line);
        if (s.file) {
            s.file->log(ToSpd(level), "{}", line);
            // Flushing at once hands the line to the system, so a crash right after it does not
            // lose it.
            s.file->flush();
        }
        // Listeners run on a copy after the lock is gone, so one may log or add and remove
        // listeners without deadlocking on this non-recursive mutex. A listener removed meanwhile
        // can still get this line.
        listeners = s.listeners;
    }
    std::string text(line);
    for (auto& [id, fn] : listeners) fn(level, text);
}

void Log::SetConsole(bool on) {
    std::lock_guard lock(State().mutex);
    State().consoleOn = on;
}

bool Log::SetFile(const std::string& path) {
    LogState& s = State();
    std::shared_ptr<spdlog::logger> file;
    if (!path.empty()) {
        try {
            // The true argument empties a file already at that path.
            file = std::make_shared<spdlog::logger>(
                "kemora-file", std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true));
            file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
        } catch (const spdlog::spdlog_ex& e) {
            // Reported before the lock below is taken, because Error ends in Write, which locks
            // the same mutex. Returning here leaves an earlier file sink in use.
            Error(std::string("LOG: cannot open log file ") + path + ": " + e.what());
            return false;
        }
    }
    std::lock_guard lock(s.mutex);
    s.file = file;
    return true;
}

int Log::AddListener(Listener listener) {
    std::lock_guard lock(State().mutex);
    int id = State().nextListener++;
    State().listeners[id] = std::move(listener);
    return id;
}

std::string Log::Escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    for (size_t i = 0; i < text.size();) {
        unsigned char c = byte(i);
        if (c >= 0x20 && c < 0x7f) {
            if (c == '\\') out += '\\';
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The length of a valid UTF-8 sequence here (no overlong forms, no surrogates), or 0.
        size_t n = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // The length is checked before the following bytes are read. A sequence cut off by the end
        // of the text gets 0, and its bytes are escaped one by one.
        if (n && i + n <= text.size()) {
            for (size_t k = 1; k < n; ++k)
                if ((byte(i + k) & 0xC0) != 0x80) n = 0;
            if (n == 3 && ((c == 0xE0 && byte(i + 1) < 0xA0) || (c == 0xED && byte(i + 1) >= 0xA0))) n = 0;
            if (n == 4 && ((c == 0xF0 && byte(i + 1) < 0x90) || (c == 0xF4 && byte(i + 1) >= 0x90))) n = 0;
        } else {
            n = 0;
        }
        if (n) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else {
            // Two hex digits, high half first: 0xFF becomes \xff. One byte is consumed, so a valid
            // sequence starting at the next byte is still recognised.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        ++i;
    }
    return out;
}

void Log::RemoveListener(int id) {
    std::lock_guard lock(State().mutex);
    State().listeners.erase(id);
}

}  // namespace kemora
