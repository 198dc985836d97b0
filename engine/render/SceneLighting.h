// The light of a scene: the key light's colour and the way it falls (given against the main
// camera's own axes, so faces turned to the camera stay lit wherever it looks) and the ambient
// colour. The scene renderer takes the first enabled one on an active object; a scene without
// one is lit by the defaults below (a soft white key from above, behind the camera).
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/RenderRegistry.h"

namespace kemora {

struct SceneLight {
    glm::vec3 keyColor{0.85f, 0.82f, 0.78f};
    glm::vec3 ambient{0.36f, 0.36f, 0.42f};
    // The way the key light travels, as weights of the camera's forward, up and right axes:
    // (0.7, -1, 0.35) comes from above, a little to the side, from behind the camera.
    glm::vec3 keyFrom{0.7f, -1.0f, 0.35f};
};

class SceneLighting : public Component {
public:
    SceneLighting() { RenderRegistry<SceneLighting>::Add(this); }
    ~SceneLighting() override { RenderRegistry<SceneLighting>::Remove(this); }
    SceneLight light;
};

}  // namespace kemora
