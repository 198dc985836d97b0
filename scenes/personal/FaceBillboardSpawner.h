// Gives every story character of the scene that has a photo slot its face billboard, as the
// characters appear (a level's stage builds its actors when the level starts).
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/progress/Avatar.h"

namespace kemora {

class AvatarBillboard;
class GameObject;
class Player;
class World;
struct FaceBillboardSpec;

// Sizes a billboard for a character's 3D head object (the head bone's first child).
void FitToHead(const GameObject& head, FaceBillboardSpec& spec);

class FaceBillboardSpawner : public Component {
public:
    // Seconds between looks for new characters (0: every frame, so a character never shows a
    // frame without its photo). The look only reads the components created since the last one
    // and the characters it keeps, so it costs next to nothing.
    float interval = 0.0f;
    // The slot of an actor by its object name ("man", "girl", "AlonMan", "CoupleGirl", ...);
    // false when the actor has no slot.
    static bool SlotForActor(const std::string& name, Avatar& slot);
    // Attaches billboards to the characters that have none yet; returns how many were added.
    int AttachAll();

protected:
    void Start() override { AttachAll(); }
    void Update() override;

private:
    // Picks up the players and billboards created since the last look.
    void CollectNew();

    float wait_ = 0;
    int seenId_ = 0;                      // instance id of the newest component looked at
    std::vector<Ref<Player>> players_;    // in the scene's object order
    std::vector<Ref<Player>> attaching_;  // AttachAll's copy of players_ (its storage kept)
    std::vector<Ref<AvatarBillboard>> billboards_;
};

}  // namespace kemora
