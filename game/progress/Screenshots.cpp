// Screenshot files: the folder beside the data folder and the capture request.
#include "game/progress/Screenshots.h"

#include <filesystem>

#include "engine/core/DataDir.h"
#include "engine/core/Log.h"
#include "engine/render/ScreenCapture.h"

namespace kemora::screenshots {

// The name is built from local time, so a capture at 14:05:09 on 3 February 2024 gives
// "screenshot_20240203_140509.png".
std::string PathFor(std::time_t when) {
    namespace fs = std::filesystem;
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    fs::path folder = fs::path(DataDir::Path()).lexically_normal();
    // For "/a/data/" the normalised path keeps its slash, so one parent_path only yields
    // "/a/data"; without this step the folder would become "/a/data/Screenshots" instead of
    // "/a/Screenshots".
    if (!folder.has_filename()) folder = folder.parent_path();  // a trailing slash
    folder = folder.parent_path() / "Screenshots";
    return (folder / ("screenshot_" + std::string(stamp) + ".png")).string();
}

void Take() {
    namespace fs = std::filesystem;
    std::string path = PathFor(std::time(nullptr));
    // The error_code form reports failure without throwing, and an existing folder is no error;
    // after a failure the capture is still requested.
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) Log::Warning("Screenshot folder could not be created: " + Log::Escaped(fs::path(path).parent_path().string()) + ": " + ec.message());
    ScreenCapture::Request(path);
    Log::Info("Đã chụp màn hình tại: " + Log::Escaped(path));
}

}  // namespace kemora::screenshots
