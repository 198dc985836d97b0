// Box and circle colliders: their fixtures, on the carrying rigidbody or on a static body of
// their own, rebuilt when their settings or their carrier change.
#include "engine/physics/Collider2D.h"

#include <box2d/box2d.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BodySync.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace kemora {

namespace {
// The enabled rigidbody on this object or the nearest parent.
Rigidbody2D* CarrierOf(const GameObject& obj) {
    // The search starts at the object itself, so its own rigidbody wins over a parent's. A
    // rigidbody whose body() is null is passed over and the walk goes on upward.
    for (const Transform* t = &obj.transform(); t; t = t->parent())
        if (auto* rb = t->gameObject().GetComponent<Rigidbody2D>(); rb && rb->body()) return rb;
    return nullptr;
}
}  // namespace

// After OnDisable physics_ is already null and both steps do nothing; they matter when the
// collider dies while still holding it.
Collider2D::~Collider2D() {
    DestroyFixture();
    if (physics_) physics_->Remove(this);
}

void Collider2D::OnEnable() {
    enabledNow_ = true;
    physics_ = Physics2D::For(world());
    physics_->Add(this);
    Rebuild();
}

void Collider2D::OnDisable() {
    enabledNow_ = false;
    DestroyFixture();
    if (physics_) physics_->Remove(this);
    // Released last: DestroyFixture and Remove both need it, and this may be the final reference
    // keeping the Physics2D alive.
    physics_.reset();
}

// Only clears pointers. With fixture_ null, the next Reconcile of an enabled collider rebuilds on
// whatever carrier it then finds.
void Collider2D::DropFixture() {
    fixture_ = nullptr;  // its body is being destroyed and takes the fixture with it
    attached_ = nullptr;
    structure_ = 0;
}

void Collider2D::DestroyFixture() {
    if (!physics_) return;
    // The fixture goes before ownBody_, because Box2D frees a body's fixtures along with the body.
    // On a carrier only the fixture is removed and the body stays.
    if (fixture_) fixture_->GetBody()->DestroyFixture(fixture_);
    fixture_ = nullptr;
    if (ownBody_) physics_->box2d().DestroyBody(ownBody_);
    ownBody_ = nullptr;
    attached_ = nullptr;
}

// Cheap when nothing changed: the parent walk runs only if the structure number differs from the
// one last seen, while settings and scale are compared on each call.
void Collider2D::Reconcile(uint64_t structure) {
    if (!enabledNow_ || !physics_) return;
    glm::vec3 s = transform().lossyScale();
    glm::vec2 scale{std::abs(s.x), std::abs(s.y)};
    bool stale = structure_ != structure && CarrierOf(gameObject()) != attached_.get();
    if (!fixture_ || stale || ShapeChanged() || isTrigger != builtTrigger_ || offset != builtOffset_ ||
        glm::any(glm::greaterThan(glm::abs(scale - builtScale_), glm::vec2(1e-6f))))
        Rebuild();
    // Stored after Rebuild, which resets structure_ to 0.
    structure_ = structure;
}

void Collider2D::Rebuild() {
    DestroyFixture();
    if (!physics_) return;
    glm::vec3 s = transform().lossyScale();
    // Absolute values keep the extents positive for a mirrored object: a scale of -2 counts as 2.
    glm::vec2 scale{std::abs(s.x), std::abs(s.y)};
    Rigidbody2D* carrier = CarrierOf(gameObject());
    b2Body* body = nullptr;
    // Offset is in object units: (0.5, 0) at scale (2, 1) puts the centre 1 unit from the object's
    // origin.
    glm::vec2 center = offset * scale;
    if (carrier) {
        body = carrier->body();
        attached_ = carrier;
        if (&carrier->gameObject() != &gameObject()) {
            glm::vec3 local = carrier->transform().InverseTransformPoint(transform().position());
            center += glm::vec2(local.x, local.y);
        }
    } else {
        b2BodyDef def;
        def.type = b2_staticBody;
        glm::vec3 p = transform().position();
        def.position = {p.x, p.y};
        def.angle = PlaneAngle(transform());
        ownBody_ = physics_->box2d().CreateBody(&def);
        body = ownBody_;
        // Remembering the creation pose keeps PushOwnBody from moving the body until the object
        // really moves.
        lastPosition_ = p;
        lastAngle_ = def.angle;
    }
    AddShape(*body, center, scale);
    if (fixture_) {
        // ColliderOf reads this pointer back to get from a Box2D fixture to its collider.
        fixture_->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
        b2Filter filter;
        int layer = gameObject().layer & 31;
        // Box2D filter categories have 16 bits, so layer numbers wrap: layer 18 uses bit 2.
        filter.categoryBits = static_cast<uint16_t>(1u << (layer & 15));
        filter.maskBits = 0;
        for (int other = 0; other < 16; ++other)
            if (Physics2D::LayerCollisionMask(layer) & (1u << other)) filter.maskBits |= static_cast<uint16_t>(1u << other);
        fixture_->SetFilterData(filter);
    }
    // Records what was built, so Reconcile can tell a later change of setting from the current
    // state.
    NoteShape();
    builtTrigger_ = isTrigger;
    builtOffset_ = offset;
    builtScale_ = scale;
    structure_ = 0;
}

void Collider2D::PushOwnBody() {
    if (!ownBody_) return;
    PushIfMoved(*ownBody_, transform(), lastPosition_, lastAngle_);
}

void BoxCollider2D::AddShape(b2Body& body, glm::vec2 center, glm::vec2 scale) {
    b2PolygonShape box;
    // SetAsBox takes half extents: size (2, 1) at scale (1, 3) gives (1, 1.5). The 0.005 floor
    // keeps a zero size from making a degenerate polygon.
    glm::vec2 half = glm::max(size * scale * 0.5f, glm::vec2(0.005f));
    box.SetAsBox(half.x, half.y, {center.x, center.y}, 0);
    b2FixtureDef def;
    def.shape = &box;
    def.density = 1;
    def.friction = 0;
    def.isSensor = isTrigger;
    SetFixture(body.CreateFixture(&def));
}

void CircleCollider2D::AddShape(b2Body& body, glm::vec2 center, glm::vec2 scale) {
    b2CircleShape circle;
    circle.m_p = {center.x, center.y};
    // A circle cannot stretch, so the larger axis wins: radius 0.5 at scale (2, 3) becomes 1.5.
    circle.m_radius = std::max(radius * std::max(scale.x, scale.y), 0.005f);
    b2FixtureDef def;
    def.shape = &circle;
    def.density = 1;
    def.friction = 0;
    def.isSensor = isTrigger;
    SetFixture(body.CreateFixture(&def));
}

std::string Collision2D::ToString() const {
    GameObject* g = gameObject.get();
    return "Collision2D(" + (g ? g->name : std::string("none")) + ")";
}

}  // namespace kemora
