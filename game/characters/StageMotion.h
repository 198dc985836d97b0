// How the cast moves on a level's stage between the timeline's beats: a walker turns toward
// where it goes and sets its step to its speed, and turns back toward the camera and its
// partners when it stops; held props ride in the hand of whoever holds them at the timeline's
// time, and pass from hand to hand as the beats say.
#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class Animator;
class GameObject;
class PlayableDirector;

// Turns an actor toward its travel while it moves (its feet then step along the way it goes,
// not sideways; its Locomotion paces the steps); standing still, it turns back three-quarters
// toward the camera and toward the middle of the others, and seated, where its seat faces.
class StageWalker : public Component {
public:
    std::vector<Ref<GameObject>> others;  // the rest of the cast, to turn toward when still
    // The seats on the stage and the way each faces (yaw): a sitter looks where its seat does.
    struct Seat {
        Ref<GameObject> object;
        float yaw = 0;
    };
    std::vector<Seat> seats;
    glm::vec3 toCamera{0.0f, 0.0f, -1.0f};
    float turnDegrees = 40.0f;         // how far from the camera a still actor turns to the others
    float turnSpeed = 720.0f;          // degrees a second
    static constexpr float kMoving = 0.15f;  // metres a second: slower is standing still

    // The yaw (radians about +y, 0 facing +z) the walker turns toward now.
    float goalYaw() const { return goal_; }

protected:
    void Start() override;
    void LateUpdate() override;

private:
    glm::vec3 last_{0.0f};
    float yaw_ = 0, goal_ = 0;
    bool started_ = false;
};

// Keeps a world-space sign riding on an actor (a speech bubble, a thought, an emoji) turned to
// the camera whichever way the actor turns: a bubble over someone seen in profile still reads.
class FaceTheCamera : public Component {
protected:
    void LateUpdate() override;
};

// The yaw of a rotation about +y (0 facing +z).
float YawOf(const glm::quat& q);

// One moment a prop changes hands: from `at` on (timeline time) `actor` holds `prop` in the
// right hand (or the left); a cue inside a branch group counts only while that group plays.
struct HoldCue {
    double at = 0;
    std::string prop, actor;
    bool right = true;
    std::string group;  // "" outside any group
};

class PropHands : public Component {
public:
    Ref<PlayableDirector> director;
    std::vector<HoldCue> cues;
    struct Named {
        std::string name;
        Ref<GameObject> object;
        std::string kind;  // a prop's kind (its grip)
    };
    std::vector<Named> props, actors;

    // The cue in force for a prop at the director's time (null: the prop rests where the stage
    // put it).
    const HoldCue* HolderOf(const std::string& prop) const;

protected:
    void LateUpdate() override;

private:
    bool GroupPlays(const std::string& group) const;
    struct Rest {
        std::string prop;
        glm::vec3 position{0.0f};
        glm::quat rotation{1, 0, 0, 0};
    };
    std::vector<Rest> rests_;
};

}  // namespace kemora
