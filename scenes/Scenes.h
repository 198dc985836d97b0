// Registers the game's scenes: build index 0 "MainMenu", 1 the level scene.
#pragma once

namespace kemora {

class World;
struct Options;

constexpr int kMenuScene = 0;
constexpr int kLevelScene = 1;
extern const char* const kLevelSceneName;

void RegisterScenes(World& world, const Options& options);

}  // namespace kemora
