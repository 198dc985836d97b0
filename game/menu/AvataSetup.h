// A portrait group: shows the chosen girl's portrait and unlocks it from level 13, by colour or
// by activating the portrait's first child.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class Image;

class AvataSetup : public Component {
public:
    Ref<Image> girl1;
    Ref<Image> girl2;
    Ref<Image> girl3;
    bool isSetupColor = true;

    void LoadAvt();

protected:
    void Start() override { LoadAvt(); }
};

}  // namespace kemora
