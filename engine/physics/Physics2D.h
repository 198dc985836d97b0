// The 2D physics world of a scene, over Box2D: one world per kemora::World, stepped once per
// fixed step (0.02 s of scaled time, so time scale changes reach it), with bodies following
// their objects' transforms, trigger overlaps, contacts delivered to components after the step
// and an overlap-circle query by layer mask.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"

class b2World;

namespace kemora {

class World;
class Collider2D;
class Rigidbody2D;

class Physics2D {
public:
    explicit Physics2D(World& world);
    ~Physics2D();
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    // The physics of a world, made on first use; it lives while some body or collider uses it.
    static std::shared_ptr<Physics2D> For(World& world);
    // The physics of a world if it has one (none before the first body or collider).
    static Physics2D* Find(World& world);

    // First enabled collider on a layer of `layerMask` (bit per GameObject::layer) that
    // overlaps the circle, in the current world; triggers count. None when nothing overlaps.
    static Collider2D* OverlapCircle(glm::vec2 point, float radius, int layerMask = ~0);
    static std::vector<Collider2D*> OverlapCircleAll(glm::vec2 point, float radius, int layerMask = ~0);

    // Solid contacts between two layers on or off (triggers and queries are not affected;
    // Box2D filters 16 categories, so layers 0 to 15 take part).
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static uint32_t LayerCollisionMask(int layer);

    glm::vec2 gravity() const;
    void SetGravity(glm::vec2 g);

    // One fixed step of dt seconds: transforms to bodies, the Box2D step, bodies back to
    // transforms, trigger overlaps, then contact and trigger callbacks.
    void Step(float dt);
    int stepCount() const { return steps_; }
    size_t bodyCount() const;

    b2World& box2d() { return *world2d_; }
    bool locked() const;  // inside the Box2D step
    World& world() { return world_; }

    // Registration (bodies and colliders call these when they enable and disable).
    void Add(Rigidbody2D* body);
    void Remove(Rigidbody2D* body);
    void Add(Collider2D* collider);
    void Remove(Collider2D* collider);
    // Colliders recheck which body they sit on after a rigidbody came or went.
    void BodiesChanged() { ++structure_; }
    const std::vector<Collider2D*>& colliders() const { return colliders_; }

private:
    class ContactRecorder;
    struct PendingContact {
        Ref<Collider2D> a, b;
        glm::vec2 point{0.0f}, normal{0.0f};
        int pointCount = 0;
    };
    void Deliver();
    void UpdateTriggers();

    World& world_;
    std::unique_ptr<b2World> world2d_;
    std::unique_ptr<ContactRecorder> recorder_;
    std::vector<Rigidbody2D*> bodies_;
    std::vector<Collider2D*> colliders_;
    std::vector<PendingContact> pending_;
    std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> triggerEnters_;
    std::set<std::pair<int, int>> triggerPairs_;  // instance ids (trigger, other), lower first
    int hook_ = 0;
    int steps_ = 0;
    uint64_t structure_ = 1;
    friend class Collider2D;
};

}  // namespace kemora
