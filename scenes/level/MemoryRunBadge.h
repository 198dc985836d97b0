// The mark a memory run wears on screen: a small banner in the level's bottom-left corner for the whole run.
#pragma once

namespace kemora {

class World;

// When a memory run is on: sets the scratch store up for the replay (before anything in the
// level reads it) and adds the banner; nothing otherwise.
void AddMemoryRunBadge(World& world);

}  // namespace kemora
