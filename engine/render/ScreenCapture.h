// "Capture the screen to that file": a request the renderer serves after the frame it is
// drawing, written as a PNG. Headless runs have no screen; a request there logs a warning.
#pragma once
#include <functional>
#include <string>

namespace kemora {

class ScreenCapture {
public:
    using Writer = std::function<bool(const std::string& path)>;
    // Set by the windowed renderer; cleared when it goes away.
    static void SetWriter(Writer writer);
    // Queues a capture for the end of this frame's drawing.
    static void Request(const std::string& path);
    // Called by the renderer once the frame is drawn: writes every queued file.
    static void Serve();
    static bool available();
};

}  // namespace kemora
