// DinoController: ground probe, jump input, the impulse jump and the death on an obstacle.
#include "game/minigame/DinoController.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/ads/AdmobManager.h"
#include "game/minigame/MiniGameManager.h"
#include "game/minigame/ObstacleSpawner.h"
#include "game/progress/KemoraData.h"
#include "game/story/Services.h"

namespace kemora {

// Turns input into jumps and an obstacle hit into the end of a run. Update probes the ground
// before it reads input, so JumpInput judges by the current frame's isGrounded. Jump reports
// through onJump and a hit through onDeath, which MiniGameManager uses to end the run; the runner
// is then disabled until a run starts again.
void DinoController::Awake() {
    if (!rb) rb = GetComponent<Rigidbody2D>();
}

void DinoController::Start() {
    bool avatar = KemoraData::IsAvatarShow();
    // Scale 0 hides the head while its object stays active.
    if (head) head->transform().localScale = glm::vec3(avatar ? 0.0f : 1.0f);
    if (hair) {
        hair->SetActive(!avatar);
        if (hair1) hair1->SetActive(!avatar);
        if (hair2) hair2->SetActive(!avatar);
    }
}

void DinoController::CheckGround() {
    if (!groundCheck) return;
    glm::vec3 p = groundCheck->transform().position();
    isGrounded = Physics2D::OverlapCircle({p.x, p.y}, groundCheckRadius, groundLayer) != nullptr;
    if (amin) amin->SetBool("IsJump", !isGrounded);
}

void DinoController::Update() {
    CheckGround();
    InputState& in = world().input();
    if (in.GetKeyDown(Key::Space) || in.GetKeyDown(Key::Up) || in.GetPointerDown()) JumpInput();
}

void DinoController::JumpInput() {
    if (!isGrounded) return;
    // The ground test belongs to the moment of input: the girl's delayed jump goes ahead even if
    // the probe has changed within the 0.05 s.
    if (issgirl)
        Invoke(0.05, [this] { Jump(); });
    else
        Jump();
}

void DinoController::OnJumpMobile() { JumpInput(); }

void DinoController::Jump() {
    if (Rigidbody2D* body = rb.get()) {
        // Clearing the vertical speed first makes the impulse give the same take-off speed
        // whatever the runner was doing; sideways speed is kept.
        body->SetVelocity({body->velocity().x, 0.0f});
        body->AddForce({0.0f, jumpForce}, ForceMode2D::Impulse);
    }
    onJump.Invoke();
}

void DinoController::OnCollisionEnter2D(const Collision2D& c) {
    if (issgirl || !c.gameObject || !c.gameObject->CompareTag("Obstacle")) return;
    onDeath.Invoke();
    SetEnabled(false);
    if (amin) amin->SetBool("isDie", true);
    Services::ShakeCamera(0.2f, 0.2f);
    Services::PlaySFXUI("MINIGAME_FALL");
    if (MiniGameManager* m = manager ? manager.get() : MiniGameManager::instance.get())
        if (m->spawner) m->spawner->ResetOb();
    Invoke(0.5, [this] { ShowAd(); });
}

void DinoController::ShowAd() {
    if (AdmobManager* ads = AdmobManager::instance.get())
        if (ads->admodSetup.canShowInterOnMinigameDie) ads->ShowAdInter();
}

}  // namespace kemora
