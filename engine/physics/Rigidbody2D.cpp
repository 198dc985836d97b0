// Rigidbody2D: the Box2D body of an object, its settings and its transform sync.
#include "engine/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/BodySync.h"
#include "engine/physics/Physics2D.h"

namespace kemora {

namespace {
b2BodyType ToBox2d(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Kinematic: return b2_kinematicBody;
        case RigidbodyType2D::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}
}  // namespace

// DestroyBody returns at once when there is no body, so a destructor that runs after OnDisable
// finds nothing left to do.
Rigidbody2D::~Rigidbody2D() { DestroyBody(); }

void Rigidbody2D::OnEnable() { CreateBody(); }
void Rigidbody2D::OnDisable() { DestroyBody(); }

void Rigidbody2D::CreateBody() {
    if (body_) return;
    // The shared pointer keeps the physics world alive for as long as this body exists in it.
    physics_ = Physics2D::For(world());
    b2BodyDef def;
    def.type = ToBox2d(bodyType);
    glm::vec3 p = transform().position();
    def.position = {p.x, p.y};
    def.angle = PlaneAngle(transform());
    def.gravityScale = gravityScale;
    def.fixedRotation = freezeRotation;
    // A body made again after a disable takes up the speed saved by DestroyBody, or one set while
    // there was no body.
    def.linearVelocity = {pendingVelocity_.x, pendingVelocity_.y};
    def.angularVelocity = glm::radians(pendingAngular_);
    body_ = physics_->box2d().CreateBody(&def);
    // The starting pose is the baseline PushTransform compares with, so a later difference means
    // the object was moved from outside.
    lastPosition_ = p;
    lastAngle_ = def.angle;
    physics_->Add(this);
}

void Rigidbody2D::DestroyBody() {
    if (!body_) return;
    // Box2D frees a body's fixtures together with the body, so colliders attached here let go of
    // theirs first or they would hold dangling pointers.
    for (Collider2D* c : physics_->colliders())
        if (c->attachedRigidbody() == this) c->DropFixture();
    // Both getters read the live body, so they must run before body_ is destroyed and cleared.
    pendingVelocity_ = velocity();
    pendingAngular_ = angularVelocity();
    physics_->box2d().DestroyBody(body_);
    body_ = nullptr;
    physics_->Remove(this);
    // Released last, because this may be the final reference and the Box2D world would go with it.
    physics_.reset();
}

glm::vec2 Rigidbody2D::velocity() const {
    if (!body_) return pendingVelocity_;
    b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(glm::vec2 v) {
    pendingVelocity_ = v;
    if (body_) body_->SetLinearVelocity({v.x, v.y});
}

float Rigidbody2D::angularVelocity() const {
    return body_ ? glm::degrees(body_->GetAngularVelocity()) : pendingAngular_;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    pendingAngular_ = degreesPerSecond;
    if (body_) body_->SetAngularVelocity(glm::radians(degreesPerSecond));
}

void Rigidbody2D::AddForce(glm::vec2 force, ForceMode2D mode) {
    if (!body_) {
        // Without a body an impulse becomes a velocity change at once: (4, 0) on mass 2 adds (2,
        // 0). A plain force needs a step to act over, so it is dropped.
        if (mode == ForceMode2D::Impulse && mass > 0) pendingVelocity_ += force / mass;
        return;
    }
    PushTransform();  // settings (mass) first, so the impulse meets the body's real mass
    if (mode == ForceMode2D::Impulse)
        body_->ApplyLinearImpulseToCenter({force.x, force.y}, true);
    else
        body_->ApplyForceToCenter({force.x, force.y}, true);
}

glm::vec2 Rigidbody2D::position() const {
    if (!body_) return {transform().position().x, transform().position().y};
    b2Vec2 p = body_->GetPosition();
    return {p.x, p.y};
}

void Rigidbody2D::PushTransform() {
    if (!body_) return;
    if (body_->GetType() != ToBox2d(bodyType)) body_->SetType(ToBox2d(bodyType));
    if (body_->GetGravityScale() != gravityScale) body_->SetGravityScale(gravityScale);
    if (body_->IsFixedRotation() != freezeRotation) body_->SetFixedRotation(freezeRotation);
    // Box2D derives mass from the fixtures, so the wanted mass is imposed here. Inertia scales by
    // the same factor: mass 4 with inertia 2, set to mass 1, gives factor 0.25 and inertia 0.5.
    if (bodyType == RigidbodyType2D::Dynamic && mass > 0 && std::abs(body_->GetMass() - mass) > 1e-6f) {
        b2MassData md;
        body_->GetMassData(&md);
        float factor = md.mass > 0 ? mass / md.mass : 1.0f;
        md.I *= factor;
        md.mass = mass;
        body_->SetMassData(&md);
    }
    // Something else moved the object (a script, a parent): the body jumps there.
    PushIfMoved(*body_, transform(), lastPosition_, lastAngle_);
}

void Rigidbody2D::PullTransform() {
    if (!body_ || bodyType == RigidbodyType2D::Static) return;
    b2Vec2 bp = body_->GetPosition();
    glm::vec3 p = transform().position();
    p.x = bp.x;
    p.y = bp.y;
    transform().SetPosition(p);
    float a = body_->GetAngle();
    // Just the change in angle is applied, about world z, so a tilt about x or y survives. From
    // 0.3 to 0.5 radians the object turns by 0.2.
    if (std::abs(a - lastAngle_) > 1e-6f)
        transform().SetRotation(glm::angleAxis(a - lastAngle_, glm::vec3(0, 0, 1)) * transform().rotation());
    // Read back from the transform rather than the body, so the next PushTransform does not take
    // this write for an outside move.
    lastPosition_ = transform().position();
    lastAngle_ = PlaneAngle(transform());
}

}  // namespace kemora
