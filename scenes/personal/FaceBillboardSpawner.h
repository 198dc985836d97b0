// Gives every story character of the scene that has a photo slot its face billboard, as the
// characters appear (a level's stage builds its actors when the level starts).
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "game/progress/Avatar.h"

namespace kemora {

class GameObject;
class World;
struct FaceBillboardSpec;

// Sizes a billboard for a character's 3D head object (the head bone's first child).
void FitToHead(const GameObject& head, FaceBillboardSpec& spec);

class FaceBillboardSpawner : public Component {
public:
    float interval = 0.1f;  // seconds between looks for new characters
    // The slot of an actor by its object name ("man", "girl", "AlonMan", "CoupleGirl", ...);
    // false when the actor has no slot.
    static bool SlotForActor(const std::string& name, Avatar& slot);
    // Attaches billboards to the characters that have none yet; returns how many were added.
    int AttachAll();

protected:
    void Start() override { AttachAll(); }
    void Update() override;

private:
    float wait_ = 0;
};

}  // namespace kemora
