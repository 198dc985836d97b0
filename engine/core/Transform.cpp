// Transform maths (column vectors, T * R * S) and hierarchy edits.
#include "engine/core/Transform.h"

#include <algorithm>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"

namespace kemora {

namespace {
// Shared by every transform: a stamp newer than a cached world matrix marks it stale.
std::uint64_t g_clock = 0;

// Compares raw bytes rather than values, so a NaN field matches its own copy and does not force a
// rebuild on each read. The cost is that 0.0 and -0.0 count as different, which only causes one
// extra rebuild.
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[index];
}

// Cuts the link to the parent and keeps the other siblings in order. The local fields stay as they
// are. Without the new stamp, leaving a recently moved parent could lower the newest stamp on the
// chain, and a cached world matrix would wrongly pass as current.
void Transform::Detach() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
    stamp_ = ++g_clock;  // a new chain: every world matrix below this one is stale
}

// Stamp 0 means the matrix was not built yet. The new stamp must be taken before LocalToWorld
// compares stamps, which is why that method calls this for each link of the chain first.
const glm::mat4& Transform::CachedLocal() const {
    if (stamp_ == 0 || !SameBits(builtPosition_, localPosition) || !SameBits(builtRotation_, localRotation) ||
        !SameBits(builtScale_, localScale)) {
        builtPosition_ = localPosition;
        builtRotation_ = localRotation;
        builtScale_ = localScale;
        local_ = LocalMatrix();
        stamp_ = ++g_clock;
    }
    return local_;
}

// Refuses the current parent, itself and its own descendants, since a cycle would make the upward
// walks endless. The world matrix is read before Detach because the old chain is gone afterwards.
void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this || (parent && parent->IsChildOf(this))) return;
    glm::mat4 world = LocalToWorld();
    bool wasActive = owner_.activeInHierarchy();
    Detach();
    stamp_ = ++g_clock;  // a new chain (also from none): every world matrix below is stale
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        // Expresses the old world matrix in the new parent's space. Under an unrotated, unscaled
        // parent at x = 2, a child at world x = 5 gets local x = 3. Column lengths give the scale,
        // and the columns divided by them give the rotation.
        glm::mat4 local = parent_ ? parent_->WorldToLocal() * world : world;
        localPosition = glm::vec3(local[3]);
        glm::vec3 sx(local[0]), sy(local[1]), sz(local[2]);
        localScale = {glm::length(sx), glm::length(sy), glm::length(sz)};
        glm::mat3 rot(sx / localScale.x, sy / localScale.y, sz / localScale.z);
        localRotation = glm::quat_cast(rot);
    }
    // Comes last because it reads the new parent's active state and may run enable or disable
    // hooks.
    owner_.OnParentChanged(wasActive);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // The range is taken after this transform was removed. With three siblings, index 3 is clamped
    // to 2, the last place, which is what SetAsLastSibling relies on.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(parent_->childCount());
}

// For "a/b" each child named "a" is tried in order, so a first "a" without a "b" does not hide a
// later one that has it.
Transform* Transform::Find(std::string_view name) const {
    auto slash = name.find('/');
    std::string_view head = name.substr(0, slash);
    for (Transform* c : children_) {
        if (c->owner_.name == head) {
            if (slash == std::string_view::npos) return c;
            if (Transform* deeper = c->Find(name.substr(slash + 1))) return deeper;
        }
    }
    return nullptr;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// Counts a transform as a child of itself, which SetParent needs for its cycle test.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

glm::mat4 Transform::LocalMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition);
    m *= glm::mat4_cast(localRotation);
    return glm::scale(m, localScale);
}

glm::mat4 Transform::LocalToWorld() const {
    CachedLocal();
    std::uint64_t newest = stamp_;
    for (const Transform* p = parent_; p; p = p->parent_) {
        p->CachedLocal();
        newest = std::max(newest, p->stamp_);
    }
    // Say the chain carries stamps 4 and 7 and the matrix was built at 7: it is reused. If the
    // parent then moves and is stamped 12, 12 > 7 forces a rebuild. Changes outside the chain
    // raise the shared counter but not these stamps.
    if (worldAt_ != 0 && newest <= worldAt_) return world_;
    // The same products in the same order as ever: parent * (... * local).
    glm::mat4 m = local_;
    for (const Transform* p = parent_; p; p = p->parent_) m = p->local_ * m;
    world_ = m;
    worldAt_ = g_clock;
    return m;
}

glm::mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

glm::vec3 Transform::position() const { return glm::vec3(LocalToWorld()[3]); }

void Transform::SetPosition(const glm::vec3& world) {
    localPosition = parent_ ? glm::vec3(parent_->WorldToLocal() * glm::vec4(world, 1.0f)) : world;
}

// Multiplies the local rotations instead of reading the matrix, so scale does not distort the
// result.
glm::quat Transform::rotation() const {
    glm::quat q = localRotation;
    for (const Transform* p = parent_; p; p = p->parent_) q = p->localRotation * q;
    return q;
}

void Transform::SetRotation(const glm::quat& world) {
    localRotation = parent_ ? glm::inverse(parent_->rotation()) * world : world;
}

// Multiplies the scales per axis and ignores the rotations between levels, so it can differ from
// the matrix when a rotated child sits under an unevenly scaled parent.
glm::vec3 Transform::lossyScale() const {
    glm::vec3 s = localScale;
    for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale;
    return s;
}

glm::vec3 Transform::localEulerAngles() const { return glm::degrees(glm::eulerAngles(localRotation)); }
void Transform::SetLocalEulerAngles(const glm::vec3& d) { localRotation = glm::quat(glm::radians(d)); }
glm::vec3 Transform::eulerAngles() const { return glm::degrees(glm::eulerAngles(rotation())); }
void Transform::SetEulerAngles(const glm::vec3& d) { SetRotation(glm::quat(glm::radians(d))); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(LocalToWorld() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(WorldToLocal() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return rotation() * d; }

}  // namespace kemora
