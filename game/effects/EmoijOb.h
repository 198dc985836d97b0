// A world emoji that keeps facing the camera side: on creation it turns to the camera and
// takes the canvas scale, then it faces a far point straight out toward the camera.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace kemora {

class EmoijOb : public Component {
public:
    bool fixSacale = true;
    bool backtoPost0 = false;
    glm::vec3 post0{0, 0, -1000};

protected:
    void Awake() override;
    void Update() override;

private:
    void TakeFarPoint();
};

}  // namespace kemora
