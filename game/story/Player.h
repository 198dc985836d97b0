// The handle on one story character: plays a named animation state, releases the animation
// controller, re-parents the character, switches its IK off, swaps to the alternative look,
// and hides or shows its own head and hair for the avatar display switch.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/MeshRenderer.h"
#include "game/story/StoryPlugins.h"

namespace kemora {

class Animator;
class GameObject;
class PlayerIk;

class Player : public Component, public CharacterPose {
public:
    Ref<Animator> amin;
    Ref<PlayerIk> playerIk;
    Ref<SkinnedMeshRenderer> meshBody;
    std::shared_ptr<const MeshData> meshBodyDreamy;
    // Makes the alternative body the first time it is worn (none once made): a look most
    // stories never reach costs no memory until then.
    std::function<std::shared_ptr<const MeshData>()> makeBodyDreamy;
    std::shared_ptr<SurfaceMaterial> mtCuoi;  // none: the first material stays
    Ref<GameObject> head, hair, hair1, hair2;

    void PlayAminOnStopTimeTine(const std::string& AminName) override;
    void SetANIMATOR(bool ISoN) override;
    void SetChild(GameObject* parents);
    void SetChildNull();
    void StopIk();
    void OnCuoi();
    // Whether the character has an alternative (wedding) look to swap to.
    bool HasAlternativeLook() const { return meshBodyDreamy || makeBodyDreamy; }
    void OnsLoaded();

protected:
    void Start() override;
};

}  // namespace kemora
