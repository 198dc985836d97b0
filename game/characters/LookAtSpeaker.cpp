// Choosing whom to look at from the say bubbles that show, and easing the head toward them.
#include "game/characters/LookAtSpeaker.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace kemora {

namespace {
constexpr float kEaseIn = 3.0f;      // weight per second
constexpr float kFollow = 6.0f;      // how quickly the look point follows a new face
constexpr float kMaxWeight = 0.85f;  // the clip's own head motion still shows through
constexpr float kMaxDegrees = 35.0f;  // the face stays toward the audience; the eyes do the rest
}  // namespace

bool LookAtSpeaker::speaking() const {
    for (const Ref<GameObject>& l : lines)
        if (const GameObject* o = l.get(); o && o->activeInHierarchy()) return true;
    return false;
}

glm::vec3 LookAtSpeaker::FacePoint() const {
    const Animator* a = animator.get();
    if (const Transform* head = a ? a->skeleton.Get(HumanBone::Head) : nullptr)
        return head->position() + head->up() * 0.2f;
    return transform().position() + glm::vec3(0, 1.3f, 0);
}

double LookAtSpeaker::StartedSpeaking(double now) {
    // Asked by every member of the cast each frame: the lines are looked at once a frame.
    const std::uint64_t frame = Time::frameCount();
    if (frame == checkedFrame_ && checked_) return was_ ? since_ : -1;
    checkedFrame_ = frame;
    checked_ = true;
    const bool s = speaking();
    if (s && !was_) since_ = now;
    was_ = s;
    return s ? since_ : -1;
}

LookAtSpeaker* LookAtSpeaker::Choose(double now) {
    const bool self = StartedSpeaking(now) >= 0;
    if (!cast) return nullptr;
    const glm::vec3 here = transform().position();
    LookAtSpeaker* speaker = nullptr;
    double latest = -1;
    LookAtSpeaker* nearest = nullptr;
    float nearestDistance = reach;
    for (const Ref<LookAtSpeaker>& r : *cast) {
        LookAtSpeaker* o = r.get();
        if (!o || o == this || !o->isActiveAndEnabled()) continue;
        const float d = glm::length(o->transform().position() - here);
        if (d > reach) continue;
        if (d < nearestDistance) nearestDistance = d, nearest = o;
        const double started = o->StartedSpeaking(now);
        if (started >= 0 && started >= latest) latest = started, speaker = o;
    }
    // Another's line that began after this one's is the one to attend to.
    if (speaker && (!self || latest >= since_)) {
        partner_ = speaker;
        return speaker;
    }
    if (self) {
        LookAtSpeaker* p = partner_.get();
        if (p && glm::length(p->transform().position() - here) <= reach) return p;
        return nearest;
    }
    return nullptr;
}

void LookAtSpeaker::OnAnimatorIK(int) {
    Animator* a = animator.get();
    if (!a) return;
    const double now = world().time().time;
    const float dt = world().time().deltaTime;
    LookAtSpeaker* who = Choose(now);
    if (who) {
        target_ = who;
        heard_ = now;
    } else if (now - heard_ > linger) {
        target_ = nullptr;
    } else if (const LookAtSpeaker* t = target_.get(); t && !t->isActiveAndEnabled()) {
        target_ = nullptr;
    }
    float goal = 0;
    if (const LookAtSpeaker* t = target_.get()) {
        goal = 1;
        const glm::vec3 face = t->FacePoint();
        if (!hasPoint_) point_ = face, hasPoint_ = true;
        point_ += (face - point_) * std::min(1.0f, dt * kFollow);
    }
    const float step = kEaseIn * dt;
    weight_ = std::clamp(weight_ + std::clamp(goal - weight_, -step, step), 0.0f, 1.0f);
    if (weight_ <= 0) hasPoint_ = target_.get() != nullptr && hasPoint_;
    // The story's own head goal (set before this pass) holds.
    if (weight_ <= 0 || !hasPoint_ || a->lookAtWeight() > 0) return;
    a->SetLookAtWeight(weight_ * kMaxWeight, 1.0f, kMaxDegrees);
    a->SetLookAtPosition(point_);
}

}  // namespace kemora
