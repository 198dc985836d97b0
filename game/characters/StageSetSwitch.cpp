// The mid-level change of place.
#include "game/characters/StageSetSwitch.h"

#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/characters/StageSets.h"

namespace kemora {

void StageSetSwitch::OnEnable() {
    if (!tried_) {
        // Marked before loading, so a place that cannot be read is not tried again at each enable.
        tried_ = true;
        std::optional<StageSet> set = LoadStageSet(place);  // logs why when it cannot be read
        if (set) {
            // The light is replaced only when the time differs, so a place's own light survives
            // when its own time is asked for.
            if (!time.empty() && time != set->time) {
                set->time = time;
                set->light = StageLightFor(time);
            }
            World& w = gameObject().world();
            w.BeginBuild();
            BuildStageSet(transform(), *set);
            w.EndBuild();
            built_ = true;
            Log::Info("STAGE: " + place + (time.empty() ? "" : " (" + time + ")") + " stands in for the level's set");
        }
    }
    if (!built_ || hiding_) return;
    hiding_ = true;
    // Only the first switch to show hides the own set. If a second enables before the first
    // disables, the count goes 1, 2, 1 and the own set stays hidden throughout.
    if (ownSetHiders && ++*ownSetHiders == 1)
        if (GameObject* own = ownSet.get()) own->SetActive(false);
}

void StageSetSwitch::OnDisable() {
    if (!hiding_) return;
    hiding_ = false;
    if (ownSetHiders && --*ownSetHiders == 0)
        if (GameObject* own = ownSet.get()) own->SetActive(true);
}

}  // namespace kemora
