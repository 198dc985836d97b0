// Builds the main menu scene.
#pragma once

namespace kemora {
class World;
struct Options;
void BuildMenuScene(World& world, const Options& options);
}  // namespace kemora
