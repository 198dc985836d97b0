// A scene switch: while active, the character holds the "TucGian" stance with its own
// controller and reaches its hands and gaze to the given targets; when switched off it lets
// the controller go and drops the goals.
#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

struct AnimatorController;
class GameObject;
class PlayerIk;

class SetIKtoObject : public Component {
public:
    std::shared_ptr<AnimatorController> animator;
    Ref<PlayerIk> playerIk;
    Ref<GameObject> targetIk, targetIkLeft, targetHead;
    bool setRightHandIK = true, setLeftHandIK = true, setHeadIK = true;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace kemora
