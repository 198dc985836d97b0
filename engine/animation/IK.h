// Inverse kinematics on bone transforms: the analytic two-bone solve (shoulder-elbow-hand)
// and a clamped look-at for the head. Both blend by weight from the animated pose.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace kemora {

class Transform;

namespace ik {

// Bends upper/lower so that `end` reaches toward target (out of reach: the chain points at it
// straight). bendHint is the world direction the middle joint should bulge toward when the
// chain is straight. positionWeight 0 leaves the chain as it is.
void SolveTwoBone(Transform& upper, Transform& lower, Transform& end, const glm::vec3& target,
                  const glm::vec3& bendHint, float positionWeight);

// Turns `head` (forward = its local +z) toward target by weight, at most maxDegrees away
// from its animated direction.
void LookAt(Transform& head, const glm::vec3& target, float weight, float maxDegrees);

}  // namespace ik
}  // namespace kemora
