// Counts scene searches: walks over every object of the world, or down or up a hierarchy, and
// component look-ups by type on one object. A frame that finds what it needs by searching
// pays for it again on every frame, so systems find once and keep a Ref; benches and tests
// read these counters to see that an idle frame searches nothing.
#pragma once
#include <atomic>
#include <cstdint>

namespace kemora {

struct SceneSearches {
    // Walks: World::Find/FindWithTag/FindObject(s)OfType, GetComponent(s)InChildren,
    // GetComponentInParent, and the camera's full scan.
    static inline std::atomic<uint64_t> walks{0};
    // GetComponent<T> on one object (a dynamic_cast per component it holds).
    static inline std::atomic<uint64_t> lookups{0};
    static void NoteWalk() { walks.fetch_add(1, std::memory_order_relaxed); }
    static void NoteLookup() { lookups.fetch_add(1, std::memory_order_relaxed); }
};

}  // namespace kemora
