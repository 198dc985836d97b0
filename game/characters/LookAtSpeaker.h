// Heads that turn to whoever speaks: every character on a stage knows its own say bubbles
// and the rest of the cast. While a line shows, the listeners look at the speaker's face and
// the speaker looks at the one it talks with (who spoke last beside it, else the nearest);
// a little after the talk stops they look back ahead. The turn eases in and out, and a head
// goal the story sets itself (the IK calls) always wins.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class Animator;
class GameObject;

class LookAtSpeaker : public Component {
public:
    using Cast = std::vector<Ref<LookAtSpeaker>>;

    Ref<Animator> animator;
    std::vector<Ref<GameObject>> lines;  // this character's speech bubbles
    std::shared_ptr<Cast> cast;          // everyone on the stage, this one too
    float reach = 6.0f;                  // farther speakers are not in this conversation
    float linger = 1.5f;                 // seconds the gaze stays after the talk stops

    // Whether one of this character's lines shows now.
    bool speaking() const;
    // Who this character looks at now (null: no one), and how much (0..1).
    const LookAtSpeaker* lookingAt() const { return target_.get(); }
    float weight() const { return weight_; }
    // The point between the eyes others look at.
    glm::vec3 FacePoint() const;

protected:
    void OnAnimatorIK(int layer) override;

private:
    // Notes when this character began its current line (once a frame, for everyone's choice).
    double StartedSpeaking(double now);
    LookAtSpeaker* Choose(double now);

    double since_ = -1;
    bool was_ = false;
    std::uint64_t checkedFrame_ = 0;
    bool checked_ = false;
    double heard_ = -1e9;  // when a line in this conversation last showed
    Ref<LookAtSpeaker> partner_, target_;
    glm::vec3 point_{0.0f};
    bool hasPoint_ = false;
    float weight_ = 0;
};

}  // namespace kemora
