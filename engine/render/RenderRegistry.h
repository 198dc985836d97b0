// Every live component of one kind the scene renderer reads each frame (mesh, skinned mesh and
// sprite renderers, canvases, selectables), so a frame visits those instead of casting every
// component of the scene. A component joins when it is made and leaves when it is destroyed;
// whether it draws (enabled, its object active, its world the one being drawn) is checked per
// frame, as the scene walk did.
//
//   struct MeshRenderer : Component { MeshRenderer() { RenderRegistry<MeshRenderer>::Add(this); } ... };
//   for (MeshRenderer* m : RenderRegistry<MeshRenderer>::InSceneOrder()) ...
//
// InSceneOrder() lists them as the world lists its objects (by creation), and each object's
// components in the order they were added: the order the old scene walk submitted them in, so
// ties in sorting order and depth keep falling the same way. It is re-sorted only after a change.
// The game runs its worlds on one thread; so does this.
#pragma once
#include <algorithm>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace kemora {

template <class T>
class RenderRegistry {
public:
    static void Add(T* c) {
        All().push_back(c);
        Dirty() = true;
    }
    static void Remove(T* c) {
        std::vector<T*>& all = All();
        auto it = std::find(all.rbegin(), all.rend(), c);  // the newest are removed most often
        if (it == all.rend()) return;
        *it = all.back();
        all.pop_back();
        Dirty() = true;
    }
    static const std::vector<T*>& InSceneOrder() {
        std::vector<T*>& all = All();
        if (Dirty()) {
            // Object ids and component ids are handed out in creation order.
            std::sort(all.begin(), all.end(), [](const T* a, const T* b) {
                const int oa = a->gameObject().GetInstanceID(), ob = b->gameObject().GetInstanceID();
                return oa != ob ? oa < ob : a->GetInstanceID() < b->GetInstanceID();
            });
            Dirty() = false;
        }
        return all;
    }

private:
    static std::vector<T*>& All() {
        static std::vector<T*> all;
        return all;
    }
    static bool& Dirty() {
        static bool dirty = false;
        return dirty;
    }
};

}  // namespace kemora
