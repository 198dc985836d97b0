// Puts the man into his wedding look while shown, and back into his own when hidden again (a
// player who steps back before the wedding sees him as he was).
#pragma once
#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/MeshRenderer.h"

namespace kemora {

class Player;

class ManInMerritSetup : public Component {
public:
    Ref<Player> player;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<const MeshData> ownMesh_;
    std::optional<SurfaceMaterial> ownMaterial_;
};

}  // namespace kemora
