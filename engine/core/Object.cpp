// The slot table that backs Ref: registration on creation, generation bump on death.
#include "engine/core/Object.h"

namespace kemora {

std::vector<ObjectTable::Entry>& ObjectTable::Entries() {
    static std::vector<Entry> entries(1);  // slot 0 is never used
    return entries;
}

std::vector<uint32_t>& ObjectTable::FreeSlots() {
    static std::vector<uint32_t> free;
    return free;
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
