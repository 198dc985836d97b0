// 2D collider shapes: a box or a circle with an offset, solid or a trigger. A collider sits on
// the rigidbody of its object or of the nearest parent that has one, else on a static body of
// its own that follows the object. Collision2D describes a contact to the components.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Rigidbody2D.h"

class b2Body;
class b2Fixture;

namespace kemora {

class Physics2D;
class Rigidbody2D;

class Collider2D : public Component {
public:
    ~Collider2D() override;

    bool isTrigger = false;
    glm::vec2 offset{0.0f};

    Rigidbody2D* attachedRigidbody() const { return attached_.get(); }
    b2Fixture* fixture() const { return fixture_; }
    // True when the collider takes part in the physics now (enabled, on an active object).
    bool live() const { return fixture_ != nullptr; }

    // Physics internals: make sure the fixture matches the settings and the right body.
    void Reconcile(uint64_t structure);
    void DropFixture();  // the body under it is going away
    void PushOwnBody();

protected:
    void OnEnable() override;
    void OnDisable() override;
    virtual void AddShape(b2Body& body, glm::vec2 center, glm::vec2 scale) = 0;
    virtual bool ShapeChanged() const = 0;
    virtual void NoteShape() = 0;
    void SetFixture(b2Fixture* f) { fixture_ = f; }

private:
    void Rebuild();
    void DestroyFixture();
    std::shared_ptr<Physics2D> physics_;
    b2Fixture* fixture_ = nullptr;
    b2Body* ownBody_ = nullptr;  // static body when no rigidbody carries the collider
    Ref<Rigidbody2D> attached_;
    uint64_t structure_ = 0;
    bool builtTrigger_ = false;
    glm::vec2 builtOffset_{0.0f};
    glm::vec2 builtScale_{1.0f};
    glm::vec3 lastPosition_{0.0f};
    float lastAngle_ = 0;
    bool enabledNow_ = false;
};

class BoxCollider2D : public Collider2D {
public:
    glm::vec2 size{1.0f, 1.0f};

protected:
    void AddShape(b2Body& body, glm::vec2 center, glm::vec2 scale) override;
    bool ShapeChanged() const override { return size != built_; }
    void NoteShape() override { built_ = size; }

private:
    glm::vec2 built_{0.0f};
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;

protected:
    void AddShape(b2Body& body, glm::vec2 center, glm::vec2 scale) override;
    bool ShapeChanged() const override { return radius != built_; }
    void NoteShape() override { built_ = radius; }

private:
    float built_ = -1;
};

struct ContactPoint2D {
    glm::vec2 point{0.0f};
    glm::vec2 normal{0.0f};
};

// A contact as one side sees it: `collider` is the other side's collider, `otherCollider`
// this side's.
struct Collision2D {
    Ref<Collider2D> collider;
    Ref<Collider2D> otherCollider;
    Ref<Rigidbody2D> rigidbody;  // the other side's body, when it has one
    Ref<GameObject> gameObject;  // the other side's object
    glm::vec2 relativeVelocity{0.0f};
    std::vector<ContactPoint2D> contacts;
    // "Collision2D(other object name)" style text, for logs.
    std::string ToString() const;
};

}  // namespace kemora
