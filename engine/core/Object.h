// Base of everything the world owns (game objects and components), and Ref<T>, the weak,
// generation-checked reference that reads as none once its object has been destroyed.
#pragma once
#include <cstdint>
#include <type_traits>
#include <vector>

namespace kemora {

class Object;

// Slot table behind every Ref. A slot's generation moves on when its object dies, so a Ref
// taken earlier no longer matches and resolves to none, even if the slot is reused.
class ObjectTable {
public:
    static void Register(Object* object);
    static void Unregister(Object* object);
    static Object* Resolve(uint32_t slot, uint32_t generation) {
        auto& entries = Entries();
        if (slot >= entries.size()) return nullptr;    // never handed out
        const Entry& e = entries[slot];
        if (e.generation != generation) return nullptr;  // the object died; the slot moved on
        return e.object;
    }

private:
    struct Entry {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    static std::vector<Entry>& Entries();
    static std::vector<uint32_t>& FreeSlots();
};

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // Integer id, unique within the run and handed out in creation order by the world.
    int GetInstanceID() const { return instanceId_; }

private:
    friend class ObjectTable;
    friend class World;
    friend class GameObject;
    template <class T>
    friend class Ref;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;  // 0: not registered
    int instanceId_ = 0;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {  // NOLINT: implicit on purpose, like assigning a pointer
        if (object) {
            slot_ = object->slot_;
            generation_ = object->generation_;
        }
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    T* get() const {
        if (generation_ == 0) return nullptr;
        return static_cast<T*>(ObjectTable::Resolve(slot_, generation_));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    // True when the reference was set to an object that has since been destroyed (a released
    // sprite, a dead singleton), as opposed to never having been set.
    bool expired() const { return generation_ != 0 && get() == nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    template <class U>
    friend class Ref;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace kemora
