// A launcher of flying things (confetti, flowers): each launch makes an object from one of
// its templates at the left or right launch point, throws its 2D body up and inward with a
// spin and removes it after 5 seconds. The first launch throws three; later ones alternate
// sides.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class GameObject;
class World;

class MakeObject : public Component {
public:
    // Templates: each builds one object at the scene's top level and returns it.
    std::vector<std::function<GameObject*(World&)>> objects;
    Ref<GameObject> L, R;
    bool isL = true;
    bool isFít = true;

    void OnMakeOb();

protected:
    void OnEnable() override { OnMakeOb(); }

private:
    void Launch(bool left);
};

}  // namespace kemora
