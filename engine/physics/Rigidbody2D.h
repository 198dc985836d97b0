// A 2D physics body on a game object: dynamic (gravity and impulses move it), kinematic (only
// its velocity or its transform moves it) or static. The body takes the object's x, y and z
// rotation before each step and writes x, y (z kept) and the rotation back after it.
#pragma once
#include <glm/glm.hpp>
#include <memory>

#include "engine/core/Component.h"

class b2Body;

namespace kemora {

class Physics2D;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
enum class ForceMode2D { Force, Impulse };

class Rigidbody2D : public Component {
public:
    ~Rigidbody2D() override;

    // Settings, applied to the body before every step.
    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    float gravityScale = 1.0f;
    float mass = 1.0f;
    bool freezeRotation = false;

    glm::vec2 velocity() const;
    void SetVelocity(glm::vec2 v);
    float angularVelocity() const;  // degrees per second
    void SetAngularVelocity(float degreesPerSecond);
    void AddForce(glm::vec2 force, ForceMode2D mode = ForceMode2D::Force);
    glm::vec2 position() const;

    b2Body* body() const { return body_; }

    // Physics internals.
    void PushTransform();
    void PullTransform();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void CreateBody();
    void DestroyBody();
    std::shared_ptr<Physics2D> physics_;
    b2Body* body_ = nullptr;
    glm::vec2 pendingVelocity_{0.0f};
    float pendingAngular_ = 0;
    glm::vec3 lastPosition_{0.0f};
    float lastAngle_ = 0;
};

}  // namespace kemora
