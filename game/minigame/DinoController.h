// A runner of the mini-game: jumps on a tap or the space key when the ground probe finds
// ground, and dies on touching an obstacle. The girl's runner (issgirl) copies the player's
// jumps 0.05 s later and never dies.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/minigame/SceneEvent.h"

namespace kemora {

class Animator;
class MiniGameManager;
class Rigidbody2D;

class DinoController : public Component {
public:
    float jumpForce = 8.0f;
    int groundLayer = 0;  // layer mask
    Ref<GameObject> groundCheck;
    float groundCheckRadius = 0.1f;
    Ref<Animator> amin;
    bool issgirl = false;
    Ref<Rigidbody2D> rb;
    bool isGrounded = false;
    SceneEvent onDeath;
    Ref<MiniGameManager> manager;  // the runner's mini-game; none: the story's (instance)
    SceneEvent onJump;
    Ref<GameObject> head;
    Ref<GameObject> hair, hair1, hair2;

    void Jump();
    void OnJumpMobile();
    void ShowAd();
    void CheckGround();
    void UpDatePotnt() {}

    void OnCollisionEnter2D(const Collision2D& c) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void JumpInput();
};

}  // namespace kemora
