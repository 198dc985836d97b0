// Launching thrown objects on 2D bodies.
#include "game/effects/MakeObject.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody2D.h"

namespace kemora {

// Throws randomly picked objects from the left or right launch point. OnMakeOb chooses the side
// and the number from isL and isFít, then calls Launch, which builds the object, places it, sets
// its body moving and schedules its removal.
void MakeObject::Launch(bool left) {
    GameObject* from = (left ? L : R).get();
    // The list must not be empty here, which OnMakeOb checks first. A blank entry builds nothing,
    // and the launch is skipped.
    const auto& make = objects[Random::Range(0, static_cast<int>(objects.size()))];
    GameObject* o = make ? make(world()) : nullptr;
    if (!o) return;
    if (from) {
        o->transform().SetPosition(from->transform().position());
        o->transform().SetRotation(from->transform().rotation());
    }
    if (auto* body = o->GetComponent<Rigidbody2D>()) {
        glm::vec2 v = left ? glm::vec2(Random::Range(2.0f, 6.5f), Random::Range(1.0f, 6.5f))
                           : glm::vec2(Random::Range(-6.5f, -2.0f), Random::Range(1.0f, 5.5f));
        body->SetVelocity(v);
        body->SetAngularVelocity(Random::Range(-2000.0f, 3350.0f));
    }
    world().Destroy(o, 5.0);
}

void MakeObject::OnMakeOb() {
    if (objects.empty()) return;
    if (isL) {
        Launch(true);
        if (isFít) {
            Launch(true);
            Launch(true);
        }
    } else {
        Launch(false);
    }
    // The first call clears isFít and leaves the side alone, so with the default flags the
    // launches run three left, one left, one right, one left.
    if (isFít) isFít = false;
    else isL = !isL;
}

}  // namespace kemora
