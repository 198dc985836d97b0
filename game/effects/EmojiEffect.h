// A pulsing emoji: the target's scale eases toward maxScale, then back toward minScale, and
// so on, at `speed`.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class GameObject;

class EmojiEffect : public Component {
public:
    Ref<GameObject> target;
    float minScale = 0.9f;
    float maxScale = 1.1f;
    float speed = 2;
    bool scaleUp = true;
    bool canScale = true;

    void SetSpeed(float v) { speed = v; }
    void SetMaxScale(float v) { maxScale = v; }

protected:
    void Update() override;
};

}  // namespace kemora
