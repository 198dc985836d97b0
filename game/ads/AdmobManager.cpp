// Registration of the ad manager: the first live one started is the instance.
#include "game/ads/AdmobManager.h"

namespace kemora {

Ref<AdmobManager> AdmobManager::instance;

void AdmobManager::Start() {
    if (!instance) instance = this;
}

}  // namespace kemora
