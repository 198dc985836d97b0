// Keeps an object at a target's world position (after the frame's animation).
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class GameObject;

class FolowTarget : public Component {
public:
    Ref<GameObject> target;

protected:
    void LateUpdate() override;
};

}  // namespace kemora
