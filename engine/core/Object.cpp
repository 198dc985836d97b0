// The slot table that backs Ref: registration on creation, generation bump on death.
#include "engine/core/Object.h"

namespace kemora {

// The table lives for the whole process and is never freed: objects kept in statics (a
// texture or sprite a game class holds for the run) die after every function-local and
// namespace-scope static destructor has run, and still unregister here.
std::vector<ObjectTable::Entry>& ObjectTable::Entries() {
    static auto* entries = new std::vector<Entry>(1);  // slot 0 is never used
    return *entries;
}

std::vector<uint32_t>& ObjectTable::FreeSlots() {
    static auto* free = new std::vector<uint32_t>;
    return *free;
}

void ObjectTable::Register(Object* object) {
    auto& entries = Entries();
    auto& free = FreeSlots();
    uint32_t slot;
    if (!free.empty()) {
        slot = free.back();
        free.pop_back();
    } else {
        slot = static_cast<uint32_t>(entries.size());
        entries.push_back({});
    }
    entries[slot].object = object;
    object->slot_ = slot;
    object->generation_ = entries[slot].generation;
}

void ObjectTable::Unregister(Object* object) {
    if (object->generation_ == 0) return;
    Entry& e = Entries()[object->slot_];
    e.object = nullptr;
    e.generation++;
    if (e.generation == 0) e.generation = 1;  // 0 means "none" in a Ref
    FreeSlots().push_back(object->slot_);
    object->generation_ = 0;
}

Object::~Object() { ObjectTable::Unregister(this); }

}  // namespace kemora
