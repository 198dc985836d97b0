// Portrait unlock: the stored girl's image is shown, the others hidden; level 13 unlocks it.
#include "game/menu/AvataSetup.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "game/progress/KemoraData.h"

namespace kemora {

void AvataSetup::LoadAvt() {
    const int t = KemoraData::GetGirType();
    Image* images[3] = {girl1.get(), girl2.get(), girl3.get()};
    for (int i = 0; i < 3; ++i)
        if (images[i]) images[i]->gameObject().SetActive(i == t);
    Image* active = t >= 0 && t <= 2 ? images[t] : nullptr;
    if (!active) return;
    const bool unlocked = KemoraData::GetLevel() >= 13;
    if (isSetupColor) {
        if (unlocked) active->color = glm::vec4(1.0f);
        return;
    }
    const auto& children = active->transform().children();
    if (!children.empty()) children.front()->gameObject().SetActive(unlocked);
}

}  // namespace kemora
