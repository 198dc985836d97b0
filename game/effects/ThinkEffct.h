// A thought bubble: each time it is shown, one of its image variants (picked at random)
// swells from scale 1 by 0.0015 per 0.01 s for 500 steps, snaps back and starts over with a
// new pick while the bubble stays shown.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class Image;

class ThinkEffct : public Component {
public:
    std::vector<Ref<Image>> images;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Routine Cycle();
    RoutineHandle cycle_;
};

}  // namespace kemora
