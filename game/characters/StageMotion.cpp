// Walkers and hands on the level's stage.
#include "game/characters/StageMotion.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/timeline/PlayableDirector.h"
#include "game/characters/Props.h"

namespace kemora {

namespace {
constexpr float kPi = 3.14159265f;
float Wrap(float a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}
glm::quat YawRotation(float yaw) { return glm::angleAxis(yaw, glm::vec3(0, 1, 0)); }
constexpr float kJump = 8.0f;  // metres a second: faster is a cut (a reload, a start anywhere), not a walk
}  // namespace

// Turns +z by the rotation and measures where it lands in the xz plane, so +x gives pi/2 and any
// tilt is dropped.
float YawOf(const glm::quat& q) {
    const glm::vec3 f = q * glm::vec3(0, 0, 1);
    return std::atan2(f.x, f.z);
}

void StageWalker::Start() {
    last_ = transform().localPosition;
    // Goal and current yaw start equal, and the last position is the present one, so the first
    // update sees no false step or turn.
    yaw_ = goal_ = YawOf(transform().localRotation);
    started_ = true;
}

void StageWalker::LateUpdate() {
    const float dt = world().time().deltaTime;
    // Speed divides by the frame time, so a frame of zero length is skipped; last_ stays as it
    // was, and a move made meanwhile counts in the next frame's step.
    if (!started_ || dt <= 0) return;
    Transform& t = transform();
    const glm::vec3 p = t.localPosition;
    glm::vec3 step = p - last_;
    step.y = 0;
    last_ = p;
    const float speed = glm::length(step) / dt;
    Animator* anim = GetComponent<Animator>();
    // At 60 frames a second a step over about 0.13 m is a cut, and the walker then takes its still
    // pose instead of holding its yaw.
    const bool moving = speed > kMoving && speed < kJump;
    const Seat* seat = nullptr;
    // Matches any state whose name begins with "sit". Being seated wins over moving, and of
    // several seats within 0.7 m the last listed is taken.
    if (anim && anim->currentState().rfind("sit", 0) == 0)
        for (const Seat& s : seats)
            if (GameObject* o = s.object.get()) {
                const glm::vec3 d = o->transform().localPosition - p;
                if (std::hypot(d.x, d.z) < 0.7f) seat = &s;
            }
    if (seat) {
        goal_ = seat->yaw;
    } else if (moving) {
        // On the way the character's Locomotion turns the body into the travel; the root holds.
        goal_ = yaw_;
    } else {
        // Still: three-quarters toward the camera, turned toward the middle of the others.
        const glm::vec3 cam = glm::normalize(glm::vec3(toCamera.x, 0, toCamera.z));
        const glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0, 1, 0), cam));
        float sum = 0;
        int n = 0;
        for (const Ref<GameObject>& o : others)
            if (GameObject* g = o.get(); g && g->activeInHierarchy()) {
                sum += glm::dot(g->transform().localPosition - p, side);
                ++n;
            }
        // Only the sign of the sum matters, so one far actor can outweigh two near ones; a
        // balanced cast leaves the walker square to the camera. With toCamera (0, 0, -1), side is
        // -x, so partners toward -x give +40 degrees and a goal yaw of -140.
        const float turn = n == 0 || std::abs(sum) < 1e-3f ? 0.0f : glm::radians(turnDegrees) * (sum > 0 ? 1.0f : -1.0f);
        const glm::vec3 dir = cam * std::cos(turn) + side * std::sin(turn);
        goal_ = std::atan2(dir.x, dir.z);
    }
    // The turn a frame allows (the gait's pace and the body's lean into the turn are the
    // character's Locomotion).
    const float d = Wrap(goal_ - yaw_), most = glm::radians(turnSpeed) * dt;
    // The clamp stops the turn at the goal instead of swinging past it: 720 degrees a second
    // allows 12 in a 60th of a second.
    yaw_ = Wrap(yaw_ + std::clamp(d, -most, most));
    t.localRotation = YawRotation(yaw_);
}

void FaceTheCamera::LateUpdate() {
    Camera* cam = Camera::main();
    const glm::vec3 f = cam ? cam->transform().forward() : glm::vec3(0, 0, 1);
    // Sets the world rotation, so the turn of the actor above it drops out. Only yaw is used,
    // which keeps the sign upright when the camera tilts.
    transform().SetRotation(YawRotation(std::atan2(-f.x, -f.z)));
}

// Cues need no order: the latest one already due wins, and on equal times the later in the list.
// With cues at 2 and 5, time 4 gives the first. Stepping the director back gives the earlier
// holder again, since nothing is remembered.
const HoldCue* PropHands::HolderOf(const std::string& prop) const {
    const PlayableDirector* d = director.get();
    if (!d) return nullptr;
    const double now = d->time();
    const HoldCue* in = nullptr;
    for (const HoldCue& c : cues)
        if (c.prop == prop && c.at <= now + 1e-6 && (!in || c.at >= in->at) && GroupPlays(c.group)) in = &c;
    return in;
}

bool PropHands::GroupPlays(const std::string& group) const {
    if (group.empty()) return true;
    const PlayableDirector* d = director.get();
    if (!d || !d->playableAsset) return false;
    // The first group of that name decides, and its first child's mute flag stands for the whole
    // group; an empty or unknown group counts as not playing.
    for (const TrackAsset* g : d->playableAsset->GroupTracks())
        if (g->name == group) return !g->children().empty() && !g->children().front()->muted;
    return false;
}

void PropHands::LateUpdate() {
    for (const Named& p : props) {
        GameObject* prop = p.object.get();
        if (!prop) continue;
        auto rest = std::find_if(rests_.begin(), rests_.end(), [&](const Rest& r) { return r.prop == p.name; });
        // The rest pose is taken the first time a prop is met, before this method has moved it,
        // and is kept by the prop's name, so names must be unique.
        if (rest == rests_.end()) {
            rests_.push_back({p.name, prop->transform().localPosition, prop->transform().localRotation});
            rest = rests_.end() - 1;
        }
        const HoldCue* cue = HolderOf(p.name);
        GameObject* actor = nullptr;
        if (cue)
            for (const Named& a : actors)
                if (a.name == cue->actor) actor = a.object.get();
        Animator* anim = actor ? actor->GetComponent<Animator>() : nullptr;
        Transform* hand = anim ? anim->skeleton.Get(cue->right ? HumanBone::RightHand : HumanBone::LeftHand) : nullptr;
        // Without a cue, a matching actor, an Animator or the hand bone, the prop goes back to its
        // rest pose.
        if (!hand) {
            prop->transform().localPosition = rest->position;
            prop->transform().localRotation = rest->rotation;
            continue;
        }
        // Upright in the fist, turned as its holder is.
        const glm::quat facing = actor->transform().rotation();
        const glm::vec3 grip = PropGrip(p.kind);
        const glm::vec3 forward = facing * glm::vec3(0, 0, 1);
        // The grip's y is along world up while x and z follow the holder's facing, so the hand
        // bone's own rotation never tilts the prop.
        const glm::vec3 at = hand->position() + glm::vec3(0, grip.y, 0) + forward * grip.z + (facing * glm::vec3(1, 0, 0)) * grip.x;
        prop->transform().SetPosition(at);
        prop->transform().SetRotation(facing);
    }
}

}  // namespace kemora
