// The animation controller: state bookkeeping, pose evaluation with cross-fades and root
// motion, and the IK pass. Each animator hooks itself into the world's animation and IK phases.
#include "engine/animation/Animator.h"

#include <algorithm>

#include "engine/animation/IK.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace kemora {

bool AnimatorController::HasState(const std::string& s) const {
    return std::find(states.begin(), states.end(), s) != states.end();
}

const AnimationClip* AnimatorController::ClipFor(const std::string& s) const {
    auto it = clips.find(s);
    return it == clips.end() ? nullptr : it->second.get();
}

// An unlisted state yields a static empty string, so the returned reference stays valid and
// matches the empty name that bridge pairs use for standing.
const std::string& AnimatorController::PostureOf(const std::string& s) const {
    static const std::string standing;
    auto it = posture.find(s);
    return it == posture.end() ? standing : it->second;
}

// Also empty when the bridge is the target itself or isn't a listed state; Play then enters the
// target directly.
std::string AnimatorController::BridgeFor(const std::string& from, const std::string& to) const {
    const std::string& p = PostureOf(from);
    const std::string& q = PostureOf(to);
    if (p == q) return {};
    auto it = bridges.find({p, q});
    if (it == bridges.end() || it->second == to || !HasState(it->second)) return {};
    return it->second;
}

// Each hook captures a Ref and tests it on every run, so a null or disabled animator is skipped.
// The ids are kept for OnDestroy to remove.
void Animator::Awake() {
    Ref<Animator> self = this;
    animHook_ = world().AddHook(FramePhase::Animation, [self] {
        Animator* a = self.get();
        if (a && a->isActiveAndEnabled()) a->Evaluate(a->world().time().deltaTime);
    });
    ikHook_ = world().AddHook(FramePhase::IK, [self] {
        Animator* a = self.get();
        if (a && a->isActiveAndEnabled()) a->RunIK();
    });
}

void Animator::OnDestroy() {
    if (animHook_) world().RemoveHook(animHook_);
    if (ikHook_) world().RemoveHook(ikHook_);
    animHook_ = ikHook_ = 0;
}

// Sets the state without Enter, so nothing fades in, and re-enabling keeps the state already
// reached. Evaluate repeats this for a controller installed later.
void Animator::OnEnable() {
    if (current_.empty() && runtimeAnimatorController)
        current_ = runtimeAnimatorController->defaultState;
}

void Animator::Play(const std::string& state, float fade) {
    if (!runtimeAnimatorController) return;
    if (!runtimeAnimatorController->HasState(state)) {
        Log::Warning("ANIM: " + gameObject().name + " has no state \"" + state + "\"");
        return;
    }
    const AnimatorController& c = *runtimeAnimatorController;
    // A bridge under way (standing up) finishes; what comes after it may change.
    if (!queued_.empty() && c.PostureOf(state) == c.PostureOf(queued_)) {
        // Only the destination changes: the bridge keeps its clock, and this call's fade goes
        // unused because Evaluate enters the queued state with its own 0.15.
        queued_ = state;
        return;
    }
    // A target in another posture drops the pending one, and the next bridge is looked up from the
    // bridge state now playing.
    queued_.clear();
    std::string via = c.BridgeFor(current_, state);
    if (!via.empty()) {
        Enter(via, fade);
        queued_ = state;
        return;
    }
    Enter(state, fade);
}

// The outgoing state keeps its clock so it goes on moving while it fades. Only one is remembered:
// entering again mid-fade drops the older one from the blend.
void Animator::Enter(const std::string& state, float fade) {
    previous_ = current_;
    previousTime_ = stateTime_;
    current_ = state;
    stateTime_ = 0;
    fade_ = std::max(0.0f, fade);
    fadeTime_ = 0;
}

float Animator::fadeWeight() const { return fade_ <= 0 ? 1.0f : std::min(1.0f, fadeTime_ / fade_); }

bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

float Animator::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

// The fade runs on the scaled clock too: at speed 2 a 0.15 s fade ends after 0.075 s.
void Animator::Advance(float dt) {
    stateTime_ += dt * speed;
    previousTime_ += dt * speed;
    fadeTime_ += dt * speed;
}

// The first match in list order wins. While a bridge plays, a transition whose conditions still
// hold calls Play every frame; the queue check there keeps that from cutting the bridge short.
void Animator::ApplyTransitions() {
    const AnimatorController& c = *runtimeAnimatorController;
    for (const AnimatorTransition& t : c.transitions) {
        if (t.to == current_) continue;
        if (!t.from.empty() && t.from != current_) continue;
        bool ok = true;
        for (auto& [param, value] : t.conditions)
            if (GetBool(param) != value) ok = false;
        if (ok) {
            Play(t.to, t.fade);
            return;  // one transition per frame
        }
    }
}

void Animator::Evaluate(float dt) {
    if (!runtimeAnimatorController) return;  // no controller: the pose stays as it is
    if (current_.empty()) current_ = runtimeAnimatorController->defaultState;
    ApplyTransitions();
    Advance(dt);
    const AnimationClip* clip = runtimeAnimatorController->ClipFor(current_);
    // Compares unwrapped time, so even a looping bridge clip ends after one length; a bridge
    // without a clip ends at once.
    if (!queued_.empty() && (!clip || stateTime_ >= clip->length)) {
        // The bridge is done: on to the asked state, its time counted from the bridge's end.
        const float over = clip ? stateTime_ - clip->length : 0.0f;
        std::string next = std::move(queued_);
        queued_.clear();
        Enter(next, 0.15f);
        // Must follow Enter, which zeroes the clock. A 1.2 s bridge at 1.25 s starts the next
        // state at 0.05 s.
        stateTime_ = over;
        clip = runtimeAnimatorController->ClipFor(current_);
    }
    if (!clip) return;
    clip->Sample(stateTime_, pose_);
    float w = fadeWeight();
    if (w < 1.0f) {
        if (const AnimationClip* prev = runtimeAnimatorController->ClipFor(previous_)) {
            prev->Sample(previousTime_, scratch_);
            // pose_ is both an input and the output, so Blend must read each element before
            // overwriting it.
            Pose::Blend(scratch_, pose_, w, pose_);
        }
    }
    pose_.ApplyTo(skeleton);
    // Travel takes the current clip's speed in full, even mid-fade: rootSpeed 1.5, dt 0.02 and
    // speed 2 move 0.06 units.
    if (applyRootMotion && clip->rootSpeed != 0.0f && dt > 0) {
        Transform& t = transform();
        t.SetPosition(t.position() + t.forward() * (clip->rootSpeed * dt * speed));
    }
}

void Animator::SetLookAtWeight(float weight, float headWeight, float maxDegrees) {
    lookWeight_ = weight;
    lookHeadWeight_ = headWeight;
    lookMaxDegrees_ = maxDegrees;
}

void Animator::RunIK() {
    if (!runtimeAnimatorController) return;
    // Clearing the weights releases a goal as soon as no component sets it again; positions and
    // rotations persist.
    for (Goal& g : goals_) g.positionWeight = g.rotationWeight = 0;
    lookWeight_ = 0;
    // Components may be added by a callback; walk by index over a snapshot of the count.
    auto& comps = gameObject().components();
    for (size_t i = 0, n = comps.size(); i < n && i < comps.size(); ++i)
        if (Component* c = comps[i].get(); c && c->enabled()) c->OnAnimatorIK(0);
    ApplyGoals();
}

void Animator::ApplyGoals() {
    // Elbow hint, behind and slightly down, which SolveTwoBone uses only when the arm is almost
    // straight.
    const glm::vec3 back = -transform().forward();
    struct Chain {
        HumanBone upper, lower, hand;
    };
    const Chain chains[2] = {
        {HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::LeftHand},
        {HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand}};
    for (int i = 0; i < 2; ++i) {
        const Goal& g = goals_[i];
        Transform* u = skeleton.Get(chains[i].upper);
        Transform* l = skeleton.Get(chains[i].lower);
        Transform* h = skeleton.Get(chains[i].hand);
        if (!u || !l || !h) continue;
        if (g.positionWeight > 0) ik::SolveTwoBone(*u, *l, *h, g.position, back - transform().up() * 0.3f, g.positionWeight);
        // Runs after the position solve, since swinging the arm bones would otherwise carry the
        // hand off its goal rotation.
        if (g.rotationWeight > 0)
            h->SetRotation(glm::slerp(h->rotation(), g.rotation, std::clamp(g.rotationWeight, 0.0f, 1.0f)));
    }
    // The weights multiply: 0.5 and 0.8 give 0.4, so a target 60 degrees off under a 70 degree
    // limit turns the head 24.
    if (lookWeight_ > 0)
        if (Transform* head = skeleton.Get(HumanBone::Head))
            ik::LookAt(*head, lookAt_, lookWeight_ * lookHeadWeight_, lookMaxDegrees_);
}

}  // namespace kemora
