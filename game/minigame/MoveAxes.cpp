// Own-axis moves and x reads for world objects and UI elements alike.
#include "game/minigame/MoveAxes.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace kemora {

void MoveOwnAxes(GameObject& obj, glm::vec2 delta) {
    if (auto* rt = obj.GetComponent<RectTransform>()) {
        rt->CurrentAnchoredPosition() += delta;  // upright, its upright place
        return;
    }
    Transform& t = obj.transform();
    t.localPosition += t.localRotation * glm::vec3(delta, 0.0f);
}

float PieceX(const GameObject& obj) {
    if (auto* rt = obj.GetComponent<RectTransform>()) return rt->CurrentLayout().anchoredPosition.x;
    return obj.transform().position().x;
}

void SetPieceX(GameObject& obj, float x) {
    if (auto* rt = obj.GetComponent<RectTransform>()) {
        rt->CurrentAnchoredPosition().x = x;
        return;
    }
    glm::vec3 p = obj.transform().position();
    p.x = x;
    obj.transform().SetPosition(p);
}

}  // namespace kemora
