// Puts the man into his wedding look when shown.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class Player;

class ManInMerritSetup : public Component {
public:
    Ref<Player> player;

protected:
    void OnEnable() override;
};

}  // namespace kemora
