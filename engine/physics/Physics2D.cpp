// The per-world Box2D world, its fixed-step hook, trigger overlap tracking and contact delivery.
#include "engine/physics/Physics2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace kemora {

namespace {
// Weak pointers, so the registry itself never keeps a Physics2D alive; an entry may have expired
// and must be locked before use.
std::map<World*, std::weak_ptr<Physics2D>>& Registry() {
    static std::map<World*, std::weak_ptr<Physics2D>> r;
    return r;
}

// Null when the fixture carries no user data, so callers check the result.
Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

// Bit n of the mask stands for layer n: layer 3 passes when the mask contains 8.
bool OnLayer(const Collider2D* c, int mask) { return (mask & (1 << (c->gameObject().layer & 31))) != 0; }

// Every fixture whose box meets an area, then an exact shape test.
class OverlapQuery : public b2QueryCallback {
public:
    // The shape is held by reference and must outlive the query; the transform is copied.
    OverlapQuery(const b2Shape& shape, const b2Transform& xf) : shape_(shape), xf_(xf) {}
    bool ReportFixture(b2Fixture* f) override {
        // The broad phase works with enlarged boxes, so a reported fixture may not touch the shape
        // at all.
        if (b2TestOverlap(&shape_, 0, f->GetShape(), 0, xf_, f->GetBody()->GetTransform())) hits.push_back(f);
        // Returning false would end the query at the first fixture.
        return true;
    }
    std::vector<b2Fixture*> hits;

private:
    const b2Shape& shape_;
    b2Transform xf_;
};

// Calls a contact hook on every enabled component of an object, through references so a
// callback that destroys or disables things cannot leave a dangling pointer behind.
template <class Fn>
void ForEachComponent(GameObject& obj, Fn fn) {
    // Components added by a callback are not in this list and miss the current event; one disabled
    // by an earlier callback is skipped by the check before its call.
    std::vector<Ref<Component>> list;
    list.reserve(obj.components().size());
    for (auto& c : obj.components()) list.emplace_back(c.get());
    for (auto& r : list)
        if (Component* c = r.get(); c && c->isActiveAndEnabled()) fn(*c);
}
}  // namespace

// Box2D calls this during its step, while the world is locked against creating or destroying
// bodies and fixtures. It therefore only records; Deliver runs the component callbacks once the
// step is over.
class Physics2D::ContactRecorder : public b2ContactListener {
public:
    explicit ContactRecorder(Physics2D& p) : p_(p) {}
    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        if (fa->IsSensor() || fb->IsSensor()) return;  // triggers are tracked by overlap
        PendingContact pc;
        pc.a = ColliderOf(fa);
        pc.b = ColliderOf(fb);
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        pc.pointCount = contact->GetManifold()->pointCount;
        // Only the first manifold point is kept; Deliver uses it when pointCount is above zero.
        pc.point = {wm.points[0].x, wm.points[0].y};
        pc.normal = {wm.normal.x, wm.normal.y};
        p_.pending_.push_back(pc);
    }

private:
    Physics2D& p_;
};

Physics2D::Physics2D(World& world) : world_(world) {
    world2d_ = std::make_unique<b2World>(b2Vec2(0.0f, -9.81f));
    world2d_->SetAllowSleeping(false);  // bodies are teleported by their transforms
    recorder_ = std::make_unique<ContactRecorder>(*this);
    world2d_->SetContactListener(recorder_.get());
}

Physics2D::~Physics2D() {
    // World hook ids start at 1, so 0 means no hook was added.
    if (hook_) world_.RemoveHook(hook_);
    world2d_->SetContactListener(nullptr);
}

// Returns the live instance of this world or makes one and hooks it into the fixed phase. Callers
// share ownership, so once the last one lets go a later call starts with a new, empty Box2D world.
std::shared_ptr<Physics2D> Physics2D::For(World& world) {
    auto& reg = Registry();
    if (auto live = reg[&world].lock()) return live;
    auto p = std::make_shared<Physics2D>(world);
    std::weak_ptr<Physics2D> weak = p;
    // A strong capture would let the hook keep the instance alive for good. Locking inside holds
    // it for the whole Step, even if a callback releases the last collider.
    p->hook_ = world.AddHook(FramePhase::Fixed, [weak, &world] {
        if (auto self = weak.lock()) self->Step(world.time().fixedDeltaTime);
    });
    reg[&world] = p;
    return p;
}

Physics2D* Physics2D::Find(World& world) {
    auto& reg = Registry();
    // Uses find rather than operator[], so a lookup adds no empty entry.
    auto it = reg.find(&world);
    if (it == reg.end()) return nullptr;
    return it->second.lock().get();  // kept alive by its bodies and colliders
}

namespace {
// One mask per layer, shared by all worlds: bit b of entry a says whether layers a and b collide.
// Everything collides at the start.
uint32_t g_layerMasks[32] = {
    ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
    ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
}

// Both entries change together to keep the table symmetric: ignoring 2 and 5 clears bit 5 of entry
// 2 and bit 2 of entry 5.
void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
    a &= 31;
    b &= 31;
    if (ignore) {
        g_layerMasks[a] &= ~(1u << b);
        g_layerMasks[b] &= ~(1u << a);
    } else {
        g_layerMasks[a] |= 1u << b;
        g_layerMasks[b] |= 1u << a;
    }
}

uint32_t Physics2D::LayerCollisionMask(int layer) { return g_layerMasks[layer & 31]; }

glm::vec2 Physics2D::gravity() const {
    b2Vec2 g = world2d_->GetGravity();
    return {g.x, g.y};
}
void Physics2D::SetGravity(glm::vec2 g) { world2d_->SetGravity({g.x, g.y}); }

bool Physics2D::locked() const { return world2d_->IsLocked(); }

size_t Physics2D::bodyCount() const { return static_cast<size_t>(world2d_->GetBodyCount()); }

void Physics2D::Add(Rigidbody2D* body) {
    bodies_.push_back(body);
    BodiesChanged();
}
void Physics2D::Remove(Rigidbody2D* body) {
    std::erase(bodies_, body);
    BodiesChanged();
}
void Physics2D::Add(Collider2D* collider) { colliders_.push_back(collider); }
void Physics2D::Remove(Collider2D* collider) { std::erase(colliders_, collider); }

// The order matters: fixtures are settled on the right bodies first, moved objects are pushed to
// Box2D, the simulation runs, and results are pulled back. Triggers are then tested at the new
// poses, and callbacks come last because they may change the lists.
void Physics2D::Step(float dt) {
    if (dt <= 0) return;
    // Snapshot: a callback of the last step may have added or removed entries.
    std::vector<Collider2D*> cols = colliders_;
    for (Collider2D* c : cols) c->Reconcile(structure_);
    for (Rigidbody2D* b : bodies_) b->PushTransform();
    for (Collider2D* c : colliders_) c->PushOwnBody();
    // 8 velocity and 3 position iterations of the solver.
    world2d_->Step(dt, 8, 3);
    ++steps_;
    std::vector<Rigidbody2D*> bodies = bodies_;
    for (Rigidbody2D* b : bodies) b->PullTransform();
    UpdateTriggers();
    Deliver();
}

// Rebuilds the set of overlapping pairs on each step and queues an enter only for pairs absent
// from the previous set. A pair that separates drops out, so touching again counts as a new enter.
void Physics2D::UpdateTriggers() {
    std::set<std::pair<int, int>> now;
    for (Collider2D* t : colliders_) {
        if (!t->isTrigger || !t->fixture()) continue;
        b2Fixture* tf = t->fixture();
        const b2Transform& xf = tf->GetBody()->GetTransform();
        b2AABB box;
        tf->GetShape()->ComputeAABB(&box, xf, 0);
        OverlapQuery q(*tf->GetShape(), xf);
        world2d_->QueryAABB(&q, box);
        for (b2Fixture* f : q.hits) {
            Collider2D* other = ColliderOf(f);
            // Colliders on the same body, such as several on one rigidbody, do not trigger each
            // other.
            if (!other || other == t || f->GetBody() == tf->GetBody()) continue;
            int a = t->GetInstanceID(), b = other->GetInstanceID();
            // Ordered ids make the key the same from both sides: 7 and 4 give (4, 7). std::minmax
            // returns references here, so a and b must stay named variables.
            auto key = std::minmax(a, b);
            if (now.count(key)) continue;  // two triggers find each other once
            now.insert(key);
            if (!triggerPairs_.count(key)) triggerEnters_.emplace_back(t, other);
        }
    }
    triggerPairs_ = std::move(now);
}

void Physics2D::Deliver() {
    std::vector<PendingContact> contacts;
    // Swapping first means anything queued while callbacks run waits for the next delivery instead
    // of changing the list being walked.
    contacts.swap(pending_);
    for (auto& pc : contacts) {
        for (int side = 0; side < 2; ++side) {
            // Looked up again for each side, since the first side's callbacks may have destroyed
            // either collider.
            Collider2D* self = (side == 0 ? pc.a : pc.b).get();
            Collider2D* other = (side == 0 ? pc.b : pc.a).get();
            if (!self || !other) continue;
            Collision2D col;
            col.collider = other;
            col.otherCollider = self;
            col.rigidbody = other->attachedRigidbody();
            col.gameObject = &other->gameObject();
            glm::vec2 va = self->attachedRigidbody() ? self->attachedRigidbody()->velocity() : glm::vec2(0.0f);
            glm::vec2 vb = other->attachedRigidbody() ? other->attachedRigidbody()->velocity() : glm::vec2(0.0f);
            // Velocity of the other side as seen from this one: self at (3, 0) against a collider
            // without a rigidbody gives (-3, 0).
            col.relativeVelocity = vb - va;
            // Box2D's normal points from A to B; flipping it for side B makes it point from the
            // receiver towards the other collider on both sides.
            if (pc.pointCount > 0) col.contacts.push_back({pc.point, side == 0 ? pc.normal : -pc.normal});
            ForEachComponent(self->gameObject(), [&](Component& c) { c.OnCollisionEnter2D(col); });
        }
    }
    std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> enters;
    enters.swap(triggerEnters_);
    for (auto& pair : enters) {
        // Named references, not a structured binding: lambdas cannot capture those in C++20
        // as clang 14 implements it.
        Ref<Collider2D>& a = pair.first;
        Ref<Collider2D>& b = pair.second;
        // b is tested again inside the lambda because an earlier component's callback may have
        // destroyed it; the next line checks both for the same reason.
        if (a && b) ForEachComponent(a->gameObject(), [&](Component& c) { if (b) c.OnTriggerEnter2D(*b); });
        if (a && b) ForEachComponent(b->gameObject(), [&](Component& c) { if (a) c.OnTriggerEnter2D(*a); });
    }
}

// Returns an empty list when there is no current world or it has no live physics. Triggers are
// included, and hits come in Box2D's query order, not by distance.
std::vector<Collider2D*> Physics2D::OverlapCircleAll(glm::vec2 point, float radius, int layerMask) {
    std::vector<Collider2D*> out;
    if (!World::HasCurrent()) return out;
    Physics2D* p = Find(World::Current());
    if (!p) return out;
    // Colliders changed since the last step are brought up to date first.
    std::vector<Collider2D*> cols = p->colliders_;
    for (Collider2D* c : cols) c->Reconcile(p->structure_);
    b2CircleShape circle;
    circle.m_radius = radius;
    b2Transform xf;
    // The circle's own centre stays at zero; the transform carries the position.
    xf.Set({point.x, point.y}, 0);
    b2AABB box;
    box.lowerBound = {point.x - radius, point.y - radius};
    box.upperBound = {point.x + radius, point.y + radius};
    OverlapQuery q(circle, xf);
    p->world2d_->QueryAABB(&q, box);
    for (b2Fixture* f : q.hits)
        if (Collider2D* c = ColliderOf(f); c && OnLayer(c, layerMask)) out.push_back(c);
    return out;
}

// Gives the first hit of the query, which need not be the nearest, or null when there is none.
Collider2D* Physics2D::OverlapCircle(glm::vec2 point, float radius, int layerMask) {
    auto all = OverlapCircleAll(point, radius, layerMask);
    return all.empty() ? nullptr : all.front();
}

}  // namespace kemora
