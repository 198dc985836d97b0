// One writer thread for every kept file, with the newest pending contents per file.
#include "engine/core/SaveWriter.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#define KEMORA_SAVE_THREAD 1
#include <thread>
#endif

#include "engine/core/AtomicFile.h"
#include "engine/core/KeptFile.h"
#include "engine/core/Log.h"

namespace kemora {
namespace {

struct Pending {
    std::string bytes;
    std::string tag;
};

struct Outcome {
    std::string path;
    std::string tag;
    bool ok = false;
    std::string why;
};

// What the main thread knows of each file's saves.
struct FileStatus {
    std::string problem;      // newest outcome's reason; empty after a save that worked
    std::string loggedWhy;    // the failure last logged
    int unlogged = 0;         // failures like the logged one since, only counted
};

struct State {
    std::mutex mutex;
    std::condition_variable wake;  // the writer: work or stop
    std::condition_variable idle;  // waiters: a write finished
    std::map<std::string, Pending> pending;
    std::deque<std::string> order;  // files with pending contents, oldest first
    std::string inFlight;
    std::vector<Outcome> outcomes;
    bool stopping = false;
    bool running = false;
    uint64_t finished = 0;
#ifdef KEMORA_SAVE_THREAD
    std::thread thread;
#endif
    // Main thread only.
    std::map<std::string, FileStatus> status;
    int failures = 0;
};

State& S() {
    static State* s = new State;  // never destroyed: a late save at exit finds it whole
    return *s;
}

void Finish(State& s, Outcome o) {
    ++s.finished;
    s.outcomes.push_back(std::move(o));
}

#ifdef KEMORA_SAVE_THREAD
void Run() {
    State& s = S();
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] { return s.stopping || !s.order.empty(); });
        if (s.order.empty()) break;  // stopping, and everything is written
        std::string path = std::move(s.order.front());
        s.order.pop_front();
        Pending job = std::move(s.pending[path]);
        s.pending.erase(path);
        s.inFlight = path;
        lock.unlock();
        std::string why;
        bool ok = WriteFileAtomically(path, job.bytes, why);
        lock.lock();
        s.inFlight.clear();
        Finish(s, {path, job.tag, ok, why});
        s.idle.notify_all();
    }
}
#endif

void LogSuppressed(const std::string& tag, const std::string& path, FileStatus& st) {
    if (st.unlogged == 0) return;
    Log::Error(tag + ": saving " + Log::Escaped(path) + " failed " + std::to_string(st.unlogged) + " more time" +
               (st.unlogged == 1 ? "" : "s") + " the same way");
    st.unlogged = 0;
}

}  // namespace

void SaveWriter::Start() {
#ifdef KEMORA_SAVE_THREAD
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (s.running) return;
    s.stopping = false;
    s.running = true;
    s.thread = std::thread(Run);
#endif
}

void SaveWriter::Stop() {
#ifdef KEMORA_SAVE_THREAD
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        if (!s.running) return;
        s.stopping = true;
    }
    s.wake.notify_all();
    s.thread.join();
    {
        std::lock_guard lock(s.mutex);
        s.running = false;
        s.stopping = false;
    }
#endif
    Poll();
    // A failure counted but not yet said is said now, so the log tells how the run ended.
    State& st = S();
    for (auto& [path, fs] : st.status) LogSuppressed("FILES", path, fs);
}

bool SaveWriter::threaded() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return s.running;
}

bool SaveWriter::Write(const std::string& path, std::string bytes, const std::string& tag, std::string& why) {
    if (KeptFiles::IsBlocked(path)) {
        why = "not saved: the file could not be read at start and is kept as it is";
        S().status[path].problem = why;
        return false;
    }
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        if (s.running) {
            auto it = s.pending.find(path);
            if (it == s.pending.end()) {
                s.pending.emplace(path, Pending{std::move(bytes), tag});
                s.order.push_back(path);
            } else {
                it->second = Pending{std::move(bytes), tag};  // the older contents are never written
            }
            s.wake.notify_one();
            return true;
        }
    }
    bool ok = WriteFileAtomically(path, bytes, why);
    {
        std::lock_guard lock(s.mutex);
        Finish(s, {path, tag, ok, why});
    }
    Poll();
    return ok;
}

void SaveWriter::Wait(const std::string& path) {
    State& s = S();
    {
        std::unique_lock lock(s.mutex);
        s.idle.wait(lock, [&] { return !s.pending.count(path) && s.inFlight != path; });
    }
    Poll();
}

void SaveWriter::WaitAll() {
    State& s = S();
    {
        std::unique_lock lock(s.mutex);
        s.idle.wait(lock, [&] { return s.pending.empty() && s.inFlight.empty(); });
    }
    Poll();
}

void SaveWriter::Poll() {
    State& s = S();
    std::vector<Outcome> done;
    {
        std::lock_guard lock(s.mutex);
        done.swap(s.outcomes);
    }
    for (Outcome& o : done) {
        if (o.ok) {
            // A file that never failed has no entry and needs none (a save landing during an idle
            // frame allocates nothing).
            auto it = s.status.find(o.path);
            if (it == s.status.end()) continue;
            FileStatus& st = it->second;
            LogSuppressed(o.tag, o.path, st);
            if (!st.loggedWhy.empty()) Log::Info(o.tag + ": saving " + Log::Escaped(o.path) + " works again");
            st.problem.clear();
            st.loggedWhy.clear();
            continue;
        }
        ++s.failures;
        FileStatus& st = s.status[o.path];
        st.problem = o.why;
        if (o.why == st.loggedWhy) {
            ++st.unlogged;  // a full disk says so once, then counts
            continue;
        }
        LogSuppressed(o.tag, o.path, st);
        Log::Error(o.tag + ": saving " + Log::Escaped(o.path) + " failed: " + o.why);
        st.loggedWhy = o.why;
    }
}

std::string SaveWriter::Problem(const std::string& path) {
    auto& status = S().status;
    auto it = status.find(path);
    return it == status.end() ? std::string() : it->second.problem;
}

int SaveWriter::failures() { return S().failures; }

uint64_t SaveWriter::finished() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return s.finished;
}

}  // namespace kemora
