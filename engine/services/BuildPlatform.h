// The platform this build stands for (--platform android|ios|pc): the label reports carry and
// the choice between the Android and iPhone settings of the platform services.
#pragma once
#include <string>

namespace kemora {

enum class Platform { Android, IOS, PC };

class BuildPlatform {
public:
    static Platform Current();
    static void Set(Platform platform);
    // "android", "ios" or "pc"; anything else counts as pc.
    static void Set(const std::string& name);
    // "Android", "IOS" or "PC".
    static const char* Label();
    static bool IsIOS() { return Current() == Platform::IOS; }
    static bool IsAndroid() { return Current() == Platform::Android; }
};

}  // namespace kemora
