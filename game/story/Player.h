// A story character: its own head mesh object and hair pieces, hidden while avatar photos
// float over the heads.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class GameObject;

class Player : public Component {
public:
    Ref<GameObject> head;
    Ref<GameObject> hair;   // hair, hair1 and hair2 are set together or not at all
    Ref<GameObject> hair1;
    Ref<GameObject> hair2;

    // Applies the avatar display switch to the character's own head and hair.
    void OnsLoaded();

protected:
    void Start() override { OnsLoaded(); }
};

}  // namespace kemora
