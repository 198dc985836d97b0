// The talking bob: an object bobbing up and down (or along z); while its character talks,
// the character's gaze follows it, reinstalling the level's main controller when needed.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class GameObject;
class PlayerIk;

class MoveUpDown : public Component {
public:
    float amplitude = 0.5f;
    float speed = 2;
    float offset = 0;
    bool enableMove = true;
    glm::vec3 startPos{0.0f};
    bool movey = true;
    Ref<PlayerIk> playerIk;
    bool isGirTALK = true;
    Ref<GameObject> head;
    float angle = 20;
    float speedRt = 2;
    float startX = 0;
    bool isTalk = false;
    bool backNull = false;

    void SetMove(bool enable) { enableMove = enable; }
    void SetTalk(bool enable) { isTalk = enable; }
    void SetSettings(float newAmplitude, float newSpeed, float newOffset);

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    Routine CheckController();
};

}  // namespace kemora
