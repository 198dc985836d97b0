// The character handle.
#include "game/story/Player.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "game/progress/KemoraData.h"
#include "game/story/PlayerIk.h"

namespace kemora {

void Player::Start() { OnsLoaded(); }

void Player::PlayAminOnStopTimeTine(const std::string& AminName) {
    if (Animator* a = amin.get()) a->Play(AminName);
}

void Player::SetANIMATOR(bool ISoN) {
    // Only false acts, dropping the controller; true does not put one back.
    if (ISoN) return;
    if (Animator* a = amin.get()) a->runtimeAnimatorController = nullptr;
}

void Player::SetChild(GameObject* parents) {
    if (parents) transform().SetParent(&parents->transform(), true);
}

void Player::SetChildNull() { transform().SetParent(nullptr, true); }

void Player::StopIk() {
    PlayerIk* ik = playerIk.get();
    if (!ik) return;
    // Only the switches go off; targets and weights stay set on the component.
    ik->useHeadIK = false;
    ik->useLeftHandIK = false;
    ik->useRightHandIK = false;
}

void Player::OnCuoi() {
    SkinnedMeshRenderer* body = meshBody.get();
    if (!body) return;
    // The maker is dropped after one call, so later calls reuse the stored mesh; if it returned
    // null, the current mesh stays and only mtCuoi can still apply.
    if (!meshBodyDreamy && makeBodyDreamy) {
        meshBodyDreamy = makeBodyDreamy();
        makeBodyDreamy = nullptr;
    }
    if (meshBodyDreamy) body->mesh = meshBodyDreamy;
    if (mtCuoi) body->material = *mtCuoi;
}

void Player::OnsLoaded() {
    bool show = KemoraData::IsAvatarShow();
    // The head is hidden by zero scale, not deactivated like the hair; avatar shown gives scale 0
    // and hair off.
    if (GameObject* h = head.get()) h->transform().localScale = show ? glm::vec3(0.0f) : glm::vec3(1.0f);
    bool hairOn = !show;
    // Without the first hair piece, hair1 and hair2 are left untouched too.
    if (!hair) return;
    for (auto* piece : {&hair, &hair1, &hair2})
        if (GameObject* g = piece->get()) g->SetActive(hairOn);
}

}  // namespace kemora
