// A change of place or light during a level: while this object is active, the level's own
// stage set is hidden and the set of `place` stands in its stead, lit for `time` (the place's
// own time when empty). The set is built the first time it shows, so a branch that never
// plays it costs nothing, and kept until the stage is rebuilt (a player stepping back and
// forth sees it at once).
#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class GameObject;

class StageSetSwitch : public Component {
public:
    std::string place;
    std::string time;
    Ref<GameObject> ownSet;              // the level's own set (may be none)
    std::shared_ptr<int> ownSetHiders;   // switches showing now, shared by every switch of a stage

    // Whether the set was built (false: its place could not be read; the own set stays).
    bool built() const { return built_; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool tried_ = false;
    bool built_ = false;
    bool hiding_ = false;
};

}  // namespace kemora
