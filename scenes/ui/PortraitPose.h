// Moves a 3D object (a camera, a model) to another place when the screen stands upright, and
// back when it lies down again: the menu girl stays in view above the cards.
#pragma once
#include <optional>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace kemora {

class PortraitPose : public Component {
public:
    struct Pose {
        glm::vec3 position{0.0f};
        float fieldOfView = 0.0f;  // a camera's vertical field of view upright; 0: unchanged
    };
    Pose portrait;
    // The screen is upright for the game's layouts (taller than wide, not a phone build).
    static bool Upright();

protected:
    void Update() override;

private:
    std::optional<Pose> landscape_;  // taken when the pose first changes
    bool upright_ = false;
};

}  // namespace kemora
