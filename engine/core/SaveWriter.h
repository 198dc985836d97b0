// Saves off the frame. Every kept file's durable write (the atomic writer: temporary, fsync,
// rename, folder fsync) is handed to one writer thread, so a frame never waits for the disk.
// The writer keeps only the newest pending contents of each file (an older pending one is
// dropped unwritten), writes one file at a time and never reorders one file's writes: a kill
// at any moment leaves each file's last complete save. Quitting waits for what is pending.
//
// Until Start() (tools, most tests) and in the browser build (no threads), Write() saves at once
// on the calling thread, which in the browser also flushes the data folder to lasting storage.
//
// Outcomes come back to the main thread in Poll() (every frame): a failure is logged once with
// its reason; the same failure again is only counted, and the count is said when saving works
// again or at Stop(). A file that could not be read this run (KeptFiles) is never written.
#pragma once
#include <cstdint>
#include <string>

namespace kemora {

class SaveWriter {
public:
    // Starts the writer thread (nothing in a build without threads). Idempotent.
    static void Start();
    // Writes everything pending, stops the thread and reports the outcomes. Idempotent.
    static void Stop();
    static bool threaded();

    // Saves `bytes` as the whole new contents of `path`; `tag` starts the log lines ("PREFS").
    // At once when there is no writer thread: false (and `why`) when the save failed. With the
    // thread: queued, true; a failure is reported by Poll(). False at once, with `why`, when the
    // file is blocked because it could not be read.
    static bool Write(const std::string& path, std::string bytes, const std::string& tag, std::string& why);

    // Waits until nothing of `path` is pending or being written (before the file is read
    // again), then polls. Returns at once when there is no thread.
    static void Wait(const std::string& path);
    static void WaitAll();

    // On the main thread: logs and keeps the outcomes of finished writes.
    static void Poll();

    // The reason the newest finished save of `path` failed; empty when it worked.
    static std::string Problem(const std::string& path);
    // Failed saves (not counting refusals of blocked files) since the process started.
    static int failures();
    // Saves finished (written or failed) since the process started.
    static uint64_t finished();
};

}  // namespace kemora
