// ScoreCheck: a point and the point sound for each obstacle entering the zone.
#include "game/minigame/ScoreCheck.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/minigame/MiniGameManager.h"
#include "game/story/Services.h"

namespace kemora {

void ScoreCheck::OnTriggerEnter2D(Collider2D& other) {
    if (!other.gameObject().CompareTag("Obstacle")) return;
    if (MiniGameManager* m = manager ? manager.get() : MiniGameManager::instance.get()) m->SetPoint(m->Point() + 1);
    Services::PlaySFXUI("MINIGAME_GET_POINT");
}

}  // namespace kemora
