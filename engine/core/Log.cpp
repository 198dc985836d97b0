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

// Sends each log line to the console, an optional file and the registered listeners, in that
// order. Write does this for all three levels and takes its sinks from one shared state guarded by
// a mutex. The setters change that state under the same mutex, so they can be called while other
// threads log.
struct LogState {
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> console;
    std::shared_ptr<spdlog::logger> file;
    bool consoleOn = true;
    std::map<int, Log::Listener> listeners;
    int nextListener = 1;
};

LogState& State() {
    static LogState* state = [] {
        // Allocated once and never deleted, so lines logged from static destructors still find a
        // live state.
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
    // Listeners are copied under the lock and called after it is released. A listener that logs,
    // or that adds or removes listeners, would otherwise wait forever on the mutex its own thread
    // holds.
    std::map<int, Listener> listeners;
    {
        std::lock_guard lock(s.mutex);
        if (s.consoleOn) s.console->log(ToSpd(level), "{}", line);
        if (s.file) {
            s.file->log(ToSpd(level), "{}", line);
            // Flushed per line, so the latest lines are not left in a buffer if the program dies.
            s.file->flush();
        }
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
    // The file is opened before the lock is taken, because Error() below locks the same mutex. On
    // failure the earlier file stays in use.
    std::shared_ptr<spdlog::logger> file;
    if (!path.empty()) {
        try {
            file = std::make_shared<spdlog::logger>(
                "kemora-file", std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true));
            file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
        } catch (const spdlog::spdlog_ex& e) {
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
    // Ids count upwards and are not reused, so removing an old id cannot hit a newer listener.
    int id = State().nextListener++;
    State().listeners[id] = std::move(listener);
    return id;
}

void Log::RemoveListener(int id) {
    std::lock_guard lock(State().mutex);
    State().listeners.erase(id);
}

}  // namespace kemora
