// Position, rotation and scale of a game object relative to its parent, and the hierarchy.
//
// The local fields are plain members that game code writes directly, so the world matrix is
// cached against what it was computed from: each transform keeps the local values its local
// matrix was built from (compared bit for bit on the next read), and a change stamps it with a
// new number from a counter shared by all transforms; a world matrix stays good while no
// transform up its chain carries a stamp newer than the matrix. A read walks the chain
// comparing values (no matrix maths) and rebuilds the matrix only after a change, with the same
// products in the same order as before, so the results are bit-identical.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kemora {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    GameObject& gameObject() const { return owner_; }

    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world position, rotation and scale are kept.
    void SetParent(Transform* parent, bool worldPositionStays = false);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    Transform* Find(std::string_view name) const;  // direct children by name; "a/b" paths
    Transform* root();

    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

    glm::mat4 LocalMatrix() const;
    glm::mat4 LocalToWorld() const;
    glm::mat4 WorldToLocal() const;
    glm::vec3 position() const;
    void SetPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& world);
    glm::vec3 lossyScale() const;
    glm::vec3 localEulerAngles() const;  // degrees
    void SetLocalEulerAngles(const glm::vec3& degrees);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const;
    void Translate(const glm::vec3& delta) { localPosition += delta; }
    bool IsChildOf(const Transform* other) const;

private:
    friend class GameObject;
    friend class World;
    void Detach();
    // The local matrix, rebuilt (and stamped) when the local fields differ from what it was
    // built from.
    const glm::mat4& CachedLocal() const;
    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    mutable glm::vec3 builtPosition_{0.0f};
    mutable glm::quat builtRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 builtScale_{1.0f};
    mutable glm::mat4 local_{1.0f};
    mutable glm::mat4 world_{1.0f};
    mutable std::uint64_t stamp_ = 0;      // when the local matrix or the parent last changed
    mutable std::uint64_t worldAt_ = 0;    // counter value when world_ was built (0: never)
};

}  // namespace kemora
