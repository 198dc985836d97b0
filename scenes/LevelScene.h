// Builds the level scene: every level's timeline, the question records and the level UI.
#pragma once

namespace kemora {
class World;
struct Options;
void BuildLevelScene(World& world, const Options& options);
}  // namespace kemora
