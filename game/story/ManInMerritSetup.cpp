// The wedding look switch.
#include "game/story/ManInMerritSetup.h"

#include "game/story/Player.h"

namespace kemora {

void ManInMerritSetup::OnEnable() {
    Player* p = player.get();
    if (!p) return;
    if (SkinnedMeshRenderer* body = p->meshBody.get()) {
        // Saved before OnCuoi writes to this same renderer; saved later, the wedding look would be
        // restored as his own.
        ownMesh_ = body->mesh;
        ownMaterial_ = body->material;
    }
    p->OnCuoi();
}

void ManInMerritSetup::OnDisable() {
    Player* p = player.get();
    SkinnedMeshRenderer* body = p ? p->meshBody.get() : nullptr;
    // An empty ownMaterial_ means OnEnable saved nothing, so the body is left alone.
    if (body && ownMaterial_) {
        body->mesh = ownMesh_;
        body->material = *ownMaterial_;
    }
    ownMesh_.reset();
    ownMaterial_.reset();
}

}  // namespace kemora
