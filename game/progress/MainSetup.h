// The platform flag holder: one live instance, survives scene loads. isMobile is true on a
// phone build. A missing holder counts as not a phone build.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class MainSetup : public Component {
public:
    static Ref<MainSetup> instance;
    // The build's setting; the app sets it from --platform before the menu scene is built.
    static bool buildIsMobile;
    bool isMobile = true;

    // True when a live holder says this is a phone build.
    static bool IsPhoneBuild() { return instance && instance->isMobile; }

protected:
    void Awake() override;
};

}  // namespace kemora
