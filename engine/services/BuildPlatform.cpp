// The build platform setting, set once at boot from the command line.
#include "engine/services/BuildPlatform.h"

namespace kemora {

namespace {
Platform g_platform = Platform::PC;
}

Platform BuildPlatform::Current() { return g_platform; }
void BuildPlatform::Set(Platform platform) { g_platform = platform; }

void BuildPlatform::Set(const std::string& name) {
    g_platform = name == "android" ? Platform::Android : name == "ios" ? Platform::IOS : Platform::PC;
}

const char* BuildPlatform::Label() {
    switch (g_platform) {
        case Platform::Android: return "Android";
        case Platform::IOS: return "IOS";
        default: return "PC";
    }
}

}  // namespace kemora
