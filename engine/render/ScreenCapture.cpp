// Queued screen captures, served by whoever draws the frame.
#include "engine/render/ScreenCapture.h"

#include <vector>

#include "engine/core/Log.h"

namespace kemora {
namespace {
ScreenCapture::Writer g_writer;
std::vector<std::string> g_queue;
}  // namespace

// An empty writer turns capturing off; paths already queued stay until Serve, which logs each as
// an error.
void ScreenCapture::SetWriter(Writer writer) { g_writer = std::move(writer); }
bool ScreenCapture::available() { return static_cast<bool>(g_writer); }

void ScreenCapture::Request(const std::string& path) {
    if (!g_writer) {
        Log::Warning("CAPTURE: no screen to capture in a headless run; " + Log::Escaped(path) + " not written");
        return;
    }
    g_queue.push_back(path);
}

void ScreenCapture::Serve() {
    std::vector<std::string> queue;
    // Emptying g_queue before any writer runs means a Request made from inside one waits for the
    // next Serve instead of growing the vector being looped over.
    queue.swap(g_queue);
    // Each path gets one try; a failed one is not queued again.
    for (const std::string& path : queue)
        if (!g_writer || !g_writer(path)) Log::Error("CAPTURE: could not write " + Log::Escaped(path));
}

}  // namespace kemora
