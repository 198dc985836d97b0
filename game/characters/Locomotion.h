// Walking and running that read as travel: while a gait clip plays and the character moves
// (the timeline or a script carrying it), the body turns into the direction of travel and the
// clip plays at the pace where the planted foot keeps still on the ground (stride matched to
// the speed and the character's leg length). Standing still, the body turns back to where the
// character faces. A character moved by its clip's own root motion (the runner) is left alone.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class Animator;

class Locomotion : public Component {
public:
    Ref<Animator> animator;
    float turnRate = 7.0f;  // how quickly the body comes round, per second
    // The body's turn from the character's facing now, radians (+ toward its left).
    float yaw() const { return yaw_; }
    // The ground speed measured last frame, world units per second.
    float speed() const { return speed_; }

    // The playback rate at which a gait clip's planted foot keeps still at `groundSpeed` for a
    // leg of `legLength` (1 for a clip that does not travel), kept within 0.2..2.5 (a stroll steps slowly, not skating).
    static float StrideRate(float footSpeed, float legLength, float groundSpeed);

protected:
    void OnAnimatorIK(int layer) override;

private:
    float LegLength() const;

    glm::vec3 last_{0.0f};
    bool hasLast_ = false;
    bool scaled_ = false;
    float yaw_ = 0;
    float speed_ = 0;
};

}  // namespace kemora
