// Plays a named state with its own controller while active; releases the controller when
// switched off.
#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class Animator;
struct AnimatorController;

class PayAnimation : public Component {
public:
    Ref<Animator> amin;
    std::shared_ptr<AnimatorController> controller;
    std::string animName;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace kemora
