// The scene's camera holder: the camera billboards, camera-facing objects and the story
// director use, and the camera shake.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class Camera;

class CameraManager : public Component {
public:
    static Ref<CameraManager> instance;
    Ref<Camera> cam;
    glm::vec3 originalPos{0.0f};

    // Jitters the holder in x and y by up to magnitude for duration seconds, then puts it back.
    void Shake(float duration, float magnitude);

protected:
    void Awake() override;

private:
    Routine ShakeRoutine(float duration, float magnitude);
};

}  // namespace kemora
