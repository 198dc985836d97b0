// Install, play, release.
#include "game/story/PayAnimation.h"

#include "engine/animation/Animator.h"

namespace kemora {

// Sets the controller before playing animName on it; without an animator nothing happens, and
// OnDisable clears the controller again.
void PayAnimation::OnEnable() {
    Animator* a = amin.get();
    if (!a) return;
    a->runtimeAnimatorController = controller;
    a->Play(animName);
}

void PayAnimation::OnDisable() {
    if (Animator* a = amin.get()) a->runtimeAnimatorController = nullptr;
}

}  // namespace kemora
