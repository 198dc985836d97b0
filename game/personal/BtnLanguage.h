// One language button of the settings panel; its object's name is the language's name.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class Image;

class BtnLanguage : public Component {
public:
    Ref<Image> background;
    glm::vec4 normalColor{1.0f, 0.9f, 0.95f, 1.0f};
    glm::vec4 selectedColor{0.0f, 1.0f, 0.0f, 1.0f};

    // Tints the background by whether this button's language is the current one.
    void LoadLand();
    // Makes this button's language current, stores it under "Language" and re-tints all buttons.
    void SetLanguage();

protected:
    void Start() override { LoadLand(); }
};

}  // namespace kemora
