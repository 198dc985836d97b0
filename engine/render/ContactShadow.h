// A soft contact shadow under an actor or a grounded prop, for a camera that looks straight
// along +z (the level's and the runner's): the ground's top is edge-on in that view, so the
// shadow is drawn on the ground's front face instead, as a half ellipse hanging just under the
// ground line at the caster's x, dark at the top and fading out toward its rim. It follows the
// caster's x every frame, fades out as the caster rises above the ground (a jump, a prop lifted
// onto a table) and takes its darkness and colour from the scene's light (SceneRenderer).
//
//   auto* s = root->AddComponent<ContactShadow>();
//   s->ground = stageRoot;     // the object whose space the ground line is given in (none: the world)
//   s->halfWidth = 0.45f;
//
// One unlit, blended draw of one shared 36-triangle mesh per shadow.
#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/platform/Renderer.h"
#include "engine/render/RenderRegistry.h"

namespace kemora {

class GameObject;

class ContactShadow : public Component {
public:
    ContactShadow() { RenderRegistry<ContactShadow>::Add(this); }
    ~ContactShadow() override { RenderRegistry<ContactShadow>::Remove(this); }

    // The ground line and the plane the shadow is drawn on, in the space of `ground`: y is the
    // ground's top, z just in front of its front face. The defaults are the level stage's.
    Ref<GameObject> ground;
    float groundY = -0.03f;
    float frontZ = -3.02f;
    float halfWidth = 0.45f;  // across, at the ground line (world units)
    float depth = 0.16f;      // how far under the ground line it reaches
    float strength = 1.0f;    // 0..1, times the light's own darkness
    // Heights above the ground at which the shadow is whole and gone; it shrinks a little too.
    float fullUpTo = 0.06f;
    float goneAt = 1.6f;

    // Where this frame's shadow goes: centre of its top edge (world), its scale (1 on the
    // ground) and its opacity before the light; false when it is gone (too high up).
    bool Placement(glm::vec3& centre, float& scale, float& opacity) const;
};

// The mesh (each scene renderer makes one and draws every shadow with it): a half ellipse of radius 1 under y = 0 in the XY plane, facing -z (toward
// the camera), white, alpha 1 along the top edge's centre and 0 at the rim.
std::shared_ptr<const MeshData> ContactShadowMesh();

}  // namespace kemora
