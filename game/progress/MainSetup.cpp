// The first holder registers and survives scene loads; a later copy destroys itself.
#include "game/progress/MainSetup.h"

#include "engine/core/World.h"

namespace kemora {

Ref<MainSetup> MainSetup::instance;
bool MainSetup::buildIsMobile = false;

void MainSetup::Awake() {
    if (instance && instance.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    instance = this;
    world().DontDestroyOnLoad(&gameObject());
}

}  // namespace kemora
