// An animation clip on the humanoid rig: keys of bone rotations (Euler degrees relative to the
// rest pose) and hips offsets, eased between keys, looping or held at the end; an optional
// procedural layer adds motion on top (breathing, talking nods). rootSpeed is the forward
// speed the clip carries when the Animator applies root motion.
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/Pose.h"

namespace kemora {

struct ClipKey {
    float time = 0;
    std::vector<std::pair<HumanBone, glm::vec3>> rotations;  // Euler degrees (x, y, z)
    glm::vec3 hips{0.0f};
};

class AnimationClip {
public:
    std::string name;
    float length = 1.0f;  // seconds
    bool loop = true;
    float rootSpeed = 0.0f;  // world units per second along the character's forward
    // For a gait: the ground speed, in leg lengths per second at speed 1, at which the stance
    // foot stays planted (0 for clips that do not travel).
    float footSpeed = 0.0f;
    std::vector<ClipKey> keys;  // in time order
    std::function<void(float t, Pose& pose)> procedural;

    // The pose at t seconds into the clip (wrapped when looping, held at the end otherwise).
    void Sample(float t, Pose& out) const;
};

}  // namespace kemora
