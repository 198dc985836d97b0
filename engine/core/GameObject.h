// A named node of the scene: active flag, tag, layer, transform and components.
// Created and destroyed through the World; reach it through Ref<GameObject>.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneSearches.h"
#include "engine/core/Transform.h"

namespace kemora {

class Component;
class World;

class GameObject : public Object {
public:
    GameObject(World& world, std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World& world() const { return world_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Activating delivers Awake (first time) and OnEnable below; deactivating delivers
    // OnDisable and stops every routine of every component on this object and below it.
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }
    bool destroyed() const { return destroyPending_; }
    // True when the tree this object heads was marked to outlive scene loads.
    bool survivesLoads() const { return surviveLoads_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        SceneSearches::NoteLookup();
        return FindOwn<T>();
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        SceneSearches::NoteWalk();
        return FindInChildren<T>(includeInactive);
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        SceneSearches::NoteWalk();
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        SceneSearches::NoteWalk();
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject().FindOwn<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class World;
    friend class Transform;
    friend class Component;
    template <class T>
    T* FindOwn() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* FindInChildren(bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = FindOwn<T>()) return t;
        for (Transform* child : transform_.children())
            if (T* t = child->gameObject().FindInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* child : transform_.children())
            child->gameObject().CollectInChildren(out, includeInactive);
    }
    void Attach(std::unique_ptr<Component> c);
    void OnParentChanged(bool wasActive);
    void RefreshHierarchy(bool parentActive);

    World& world_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // set by the world when it adopts the object
    bool destroyPending_ = false;
    bool surviveLoads_ = false;
    bool dead_ = false;
};

}  // namespace kemora
