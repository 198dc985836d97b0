// The runner's endless background: gives every child of `content` a scrolling piece.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class MinigameBg : public Component {
public:
    Ref<GameObject> content;
    Ref<GameObject> max;
    Ref<GameObject> min;
    float speed = 0;

    // Stops every piece for good.
    void StopMove();

protected:
    void Start() override;
};

}  // namespace kemora
