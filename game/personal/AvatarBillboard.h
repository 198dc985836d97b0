// A face billboard: the small world-space photo that floats over a character's head bone,
// leans with the head's nod, mirrors with the body's facing and carries the stored per-character
// layout. Tree by position: billboard -> display root -> label (GetName, frame image) -> photo holder.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/progress/Avatar.h"

namespace kemora {

class Camera;
class GameObject;
class RectTransform;

class AvatarBillboard : public Component {
public:
    Avatar avatar = Avatar::myAvatar;
    Ref<GameObject> headBone;   // its first child is the character's own 3D head
    Ref<Camera> cam;            // CameraManager's camera (or the main camera) when unset
    float heightOffset = 0.2f;
    float distanceFromCamera = 1.0f;
    float maxTilt = 30.0f;
    float tiltMultiplier = 1.0f;
    Ref<GameObject> bodyRoot;
    Ref<RectTransform> imageAvatar;
    bool canShow = false;
    bool isAlonman = false;
    Ref<GameObject> Player;     // the character the billboard belonged to, recorded at the first Loads
    int otherCrt = 0;

    // Base layout of the photo holder; the stored layout adds to these.
    static constexpr float kBaseScale = 1.32f;
    static constexpr float kBaseX = -3.679531f;
    static constexpr float kBaseY = 1.907f;

    void Loads();
    // Whether the last Loads put the photo on the head's place (display on and the slot has a
    // photo), so the character's own head is hidden.
    bool photoShown() const { return photoShown_; }

    // The lean in degrees for a head forward `headForward`, camera up `camUp` and body forward
    // `bodyForward`, clamped to +-45. The follow step applies it as a pure roll about z.
    static float LeanDegrees(glm::vec3 headForward, glm::vec3 camUp, glm::vec3 bodyForward,
                             float maxTilt, float tiltMultiplier);
    // Whether the photo is mirrored for a body facing `bodyForward`.
    static bool Mirrored(glm::vec3 bodyForward);

    GameObject* displayRoot() const;
    GameObject* labelObject() const;
    RectTransform* photoHolder() const;

protected:
    void Start() override { Loads(); }
    void LateUpdate() override;

private:
    void SetHead(GameObject* head, bool shown);
    bool photoShown_ = false;
};

}  // namespace kemora
