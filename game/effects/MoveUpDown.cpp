// Bobbing and the talking gaze.
#include "game/effects/MoveUpDown.h"

#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/story/GameManager.h"
#include "game/story/PlayerIk.h"

namespace kemora {

namespace {
// Bobs an object around its start position and, while its character talks, makes the character
// look at it. Awake records the rest pose, CheckController finds out whether the character runs
// without an animator controller, and Update does the rest from the talking flags of the
// GameManager. A controller lent for talking is taken off again afterwards when backNull is set.
Animator* AnimatorOf(PlayerIk* ik) { return ik ? ik->GetComponent<Animator>() : nullptr; }
}  // namespace

void MoveUpDown::SetSettings(float newAmplitude, float newSpeed, float newOffset) {
    amplitude = newAmplitude;
    speed = newSpeed;
    offset = newOffset;
}

void MoveUpDown::Awake() {
    startPos = transform().localPosition;
    if (GameObject* h = head.get()) startX = h->transform().localEulerAngles().x;
}

void MoveUpDown::OnEnable() { StartCoroutine(CheckController()); }

// Looks one second after each enabling. backNull is not cleared again here, so a single finding
// lasts.
Routine MoveUpDown::CheckController() {
    co_await Wait(1.0);
    Animator* a = AnimatorOf(playerIk.get());
    if (playerIk && a && !a->runtimeAnimatorController) backNull = true;
}

void MoveUpDown::Update() {
    if (!enableMove) return;
    float clock = static_cast<float>(world().time().time);
    // With amplitude 0.5 and speed 2 the object swings between -0.5 and 0.5 about every 3.14
    // seconds.
    float A = amplitude * std::sin(clock * speed + offset);
    transform().localPosition = startPos + (movey ? glm::vec3(0, A, 0) : glm::vec3(0, 0, A));
    PlayerIk* ik = playerIk.get();
    GameManager* gm = GameManager::instance.get();
    if (!isTalk || !ik || !gm) return;
    bool talking = isGirTALK ? gm->girlIsTalking : gm->manIsTalking;
    Animator* a = AnimatorOf(ik);
    if (!talking) {
        ik->useHeadIK = false;
        if (backNull && a) a->runtimeAnimatorController = nullptr;
        return;
    }
    ik->headLookTarget = &gameObject();
    ik->useHeadIK = true;
    // Only a missing controller is filled in; a character that already has one keeps it.
    if (a && !a->runtimeAnimatorController) {
        a->runtimeAnimatorController = gm->mainAmin;
        // The nod runs in the frame the controller comes back.
        if (GameObject* h = head.get()) {
            glm::vec3 e = h->transform().localEulerAngles();
            // Measured from the startX taken in Awake, so repeated nods do not add up.
            e.x = startX + angle * std::sin(clock * speedRt);
            h->transform().SetLocalEulerAngles(e);
        }
    }
}

}  // namespace kemora
