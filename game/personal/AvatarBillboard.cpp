// Loads applies the display switch and the stored layout; the late follow step moves the
// billboard after the frame's animation so it sits on the posed head.
#include "game/personal/AvatarBillboard.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/personal/GetName.h"
#include "game/progress/KemoraData.h"
#include "game/story/Player.h"

namespace kemora {

namespace {
GameObject* FirstChild(GameObject* o) {
    if (!o || o->transform().childCount() == 0) return nullptr;
    return &o->transform().GetChild(0)->gameObject();
}
}  // namespace

GameObject* AvatarBillboard::displayRoot() const { return FirstChild(&gameObject()); }
GameObject* AvatarBillboard::labelObject() const { return FirstChild(displayRoot()); }
RectTransform* AvatarBillboard::photoHolder() const {
    GameObject* holder = FirstChild(labelObject());
    return holder ? holder->GetComponent<RectTransform>() : nullptr;
}

// The head's hair goes with it: a head kept at full size without a photo wears its hair again
// (the display switch alone would have hidden it), a head replaced by the photo wears none.
void AvatarBillboard::SetHead(GameObject* head, bool shown) {
    head->transform().localScale = glm::vec3(shown ? 1.0f : 0.0f);
    kemora::Player* character = Player ? Player->GetComponent<kemora::Player>() : nullptr;
    if (!character || !character->hair) return;
    for (auto* piece : {&character->hair, &character->hair1, &character->hair2})
        if (GameObject* g = piece->get()) g->SetActive(shown);
}

void AvatarBillboard::Loads() {
    maxTilt = 30.0f;
    photoShown_ = false;
    if (Transform* parent = transform().parent()) {
        Player = &parent->gameObject();
        // From now on the billboard moves in world space by itself. It keeps the survival of
        // the tree it came from (a preview on the persistent settings panel outlives loads).
        const bool survives = transform().root()->gameObject().survivesLoads();
        transform().SetParent(nullptr, true);
        if (survives) world().DontDestroyOnLoad(&gameObject());
    }
    if (!cam) cam = Camera::main();

    GameObject* label = labelObject();
    GetName* labelName = label ? label->GetComponent<GetName>() : nullptr;
    otherCrt = 0;
    if (labelName && labelName->otherAVT) {
        int slot = static_cast<int>(labelName->avatars);
        if (slot >= 5 && slot <= 10) otherCrt = slot - 4;
    }

    canShow = KemoraData::IsAvatarShow();
    GameObject* head = FirstChild(headBone.get());
    if (canShow) {
        if (GameObject* root = displayRoot()) root->SetActive(true);
        const bool isGirl = labelName ? labelName->isgetGirls : false;
        const float scale = KemoraData::GetSacale(isGirl, isAlonman, otherCrt);
        const float xx = KemoraData::GetXX(isGirl, isAlonman, otherCrt);
        const float yy = KemoraData::GetYY(isGirl, isAlonman, otherCrt);
        const int limit = KemoraData::GetlIMIT(isGirl, isAlonman, otherCrt);
        if (RectTransform* holder = photoHolder()) {
            holder->transform().localScale = glm::vec3(scale + kBaseScale);
            holder->anchoredPosition = {xx + kBaseX, yy + kBaseY};
        }
        if (label)
            if (Image* frame = label->GetComponent<Image>()) frame->SetEnabled(limit == 0);
        if (!head) return;
        GetName* imageName = imageAvatar ? imageAvatar->gameObject().GetComponent<GetName>() : nullptr;
        if (imageName && imageName->HaveDataImg()) {
            photoShown_ = true;
            SetHead(head, false);
            return;
        }
    } else {
        if (GameObject* root = displayRoot()) root->SetActive(false);
        if (!head) return;
    }
    SetHead(head, true);
}

float AvatarBillboard::LeanDegrees(glm::vec3 headForward, glm::vec3 camUp, glm::vec3 bodyForward,
                                   float maxTilt, float tiltMultiplier) {
    float n = glm::dot(headForward, camUp);
    float t = n * maxTilt * tiltMultiplier;
    if (bodyForward.x < 0) t = -t;
    return std::clamp(t, -45.0f, 45.0f);
}

bool AvatarBillboard::Mirrored(glm::vec3 bodyForward) {
    float h = std::sqrt(bodyForward.x * bodyForward.x + bodyForward.z * bodyForward.z);
    float fx = h > 0.00001f ? bodyForward.x / h : 0.0f;
    return fx < 0 && std::abs(fx) > 0.1f;
}

void AvatarBillboard::LateUpdate() {
    if (!canShow) return;
    if (headBone.expired()) {
        // The character was destroyed: its billboard goes with it.
        world().Destroy(&gameObject());
        return;
    }
    GameObject* imageObject = imageAvatar ? &imageAvatar->gameObject() : nullptr;
    if (headBone && !headBone->activeInHierarchy()) {
        if (imageObject) imageObject->SetActive(false);
        return;
    }
    if (imageObject && !imageObject->activeSelf()) imageObject->SetActive(true);
    if (!headBone || !cam) return;

    Transform& bone = headBone->transform();
    Transform& camT = cam->transform();
    transform().SetPosition(bone.position() + glm::vec3(0, 1, 0) * heightOffset +
                            camT.forward() * distanceFromCamera);

    const glm::vec3 body = bodyRoot ? bodyRoot->transform().forward() : glm::vec3(0, 0, 1);
    const float t = LeanDegrees(bone.forward(), camT.up(), body, maxTilt, tiltMultiplier);
    transform().SetRotation(glm::angleAxis(glm::radians(t), glm::vec3(0, 0, 1)));

    if (imageAvatar) {
        glm::vec3& s = imageAvatar->transform().localScale;
        s.x = Mirrored(body) ? -std::abs(s.x) : std::abs(s.x);
    }
}

}  // namespace kemora
