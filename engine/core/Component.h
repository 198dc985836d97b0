// A behaviour attached to a game object. The world calls its hooks in the order written down
// once in World.cpp; routines and delayed calls started here belong to it.
#pragma once
#include <functional>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace kemora {

class GameObject;
class Transform;
class World;
struct Collision2D;
class Collider2D;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    World& world() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;
    // Destroyed this frame (OnDestroy delivered); it leaves its object at the end of the frame.
    bool destroying() const { return destroying_; }

    // Runs the routine at once up to its first wait. It stops when this component's object is
    // deactivated or destroyed, or by StopCoroutine.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();
    bool IsRunning(RoutineHandle handle) const;
    // Calls fn after delay seconds of scaled time; keeps going while the object is inactive,
    // dropped when this component is destroyed.
    void Invoke(double delay, std::function<void()> fn);
    void CancelInvoke();

    template <class T>
    T* GetComponent() const;

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The default hooks note that they are not overridden, so the frame skips them after the
    // first call: an idle component costs a flag test, not a virtual call. An override must
    // not call them.
    virtual void Update() { noUpdate_ = true; }
    virtual void LateUpdate() { noLateUpdate_ = true; }
    virtual void FixedUpdate() { noFixedUpdate_ = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

public:
    // Contact callbacks and the IK pass, called by the physics and animation systems.
    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnTriggerEnter2D(Collider2D&) {}
    virtual void OnAnimatorIK(int /*layer*/) {}

private:
    friend class World;
    friend class GameObject;
    friend class Scheduler;
    int liveRoutines_ = 0;  // started and not yet ended; lets deactivation skip the scan
    RoutineTask* routines_ = nullptr;  // first of its tasks not yet swept (the scheduler's list)
    int pendingInvokes_ = 0;  // delayed calls not yet run or dropped; lets destruction skip theirs
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;  // OnEnable delivered and not yet undone by OnDisable
    bool started_ = false;
    bool destroying_ = false;
    bool startQueued_ = false;
    bool noUpdate_ = false, noLateUpdate_ = false, noFixedUpdate_ = false;
};

}  // namespace kemora

#include "engine/core/GameObject.h"

namespace kemora {
template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
}  // namespace kemora
