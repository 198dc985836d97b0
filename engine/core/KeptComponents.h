// The current world's live components of one type, in the order of their objects (the order a
// walk over the world finds them), kept across frames. Each call looks only at the components
// made since the last one and drops the dead through their Refs, so a system that needs "every
// camera" or "every animator" each frame scans none of the other objects.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/World.h"

namespace kemora {

template <class T>
class KeptComponents {
public:
    // Every live T of the world, active or not (callers test what they need). One world's
    // list is kept at a time: asking about another starts over.
    static const std::vector<Ref<T>>& All(World& w) {
        KeptComponents& k = Instance();
        if (k.world_ != w.serial()) {
            k.world_ = w.serial();
            k.seenId_ = 0;
            k.list_.clear();
        }
        bool changed = false;
        if (auto fresh = w.ComponentsCreatedAfter(k.seenId_); !fresh.empty()) {
            for (Component* c : fresh)
                if (auto* t = dynamic_cast<T*>(c)) {
                    k.list_.emplace_back(t);
                    changed = true;
                }
            k.seenId_ = fresh.back()->GetInstanceID();
        }
        std::erase_if(k.list_, [](const Ref<T>& r) { return !r; });
        if (changed && k.list_.size() > 1)
            std::stable_sort(k.list_.begin(), k.list_.end(), [](const Ref<T>& a, const Ref<T>& b) {
                return a->gameObject().GetInstanceID() < b->gameObject().GetInstanceID();
            });
        return k.list_;
    }

private:
    static KeptComponents& Instance() {
        static KeptComponents k;
        return k;
    }
    uint64_t world_ = 0;
    int seenId_ = 0;  // newest component id already looked at
    std::vector<Ref<T>> list_;
};

}  // namespace kemora
