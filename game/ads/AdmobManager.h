// The ad manager. This file holds its registration and the records it owns: the shared ad
// settings record every reader fetches afresh through AdmobManager::instance->admodSetup,
// and the unit id records.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/ads/AdmodSetup.h"

namespace kemora {

class AdmobManager : public Component {
public:
    static Ref<AdmobManager> instance;

    AdmodSetup admodSetup;
    AD_ID adID;
    AD_ID adID_Test;
    AD_ID adID_Android;
    AD_ID adID_IOS;
    bool isTest = true;

protected:
    void Start() override;
};

}  // namespace kemora
