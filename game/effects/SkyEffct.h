// A sky sprite that circles and blinks while its sky (source) is fully opaque, and hides at
// its start position otherwise.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class SpriteRenderer;

class SkyEffct : public Component {
public:
    Ref<SpriteRenderer> source;
    Ref<SpriteRenderer> target;
    glm::vec3 startPos{0.0f};
    float range = 0.1f;
    float speed = 2;
    float fadeSpeed = 3;

protected:
    void Awake() override;
    void Update() override;
};

}  // namespace kemora
