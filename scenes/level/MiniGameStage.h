// The runner mini-game inside the level scene: the side-scrolling stage (ground, scrolling
// background, the player's runner and, at the proposal level, the girl's), the obstacles that
// fit the story's places, the score, progress and game-over panels, the per-level records and
// captions, the reaction timeline and the offline watcher; and the fall points of the levels.
#pragma once
#include <vector>

#include "engine/core/ContentFile.h"

namespace kemora {

class GameObject;
class MiniGameManager;
class TimelineEvent;
class UImanager;
class World;
struct LevelData;

namespace minigame_stage {
constexpr int kGroundLayer = 8;
constexpr int kGirlLayer = 9;
constexpr int kObstacleLayer = 10;
}  // namespace minigame_stage

// Builds the mini-game tree (inactive, as the story expects) and returns its root, which
// carries the MiniGameManager. `ui` may be null (tests); its skip buttons move onto the
// game-over panel and get their actions. The story's stage also builds the offline runner (a
// second tree, `offline`, "OfflineMiniGame") and the network watcher that drives only that one.
GameObject* BuildMiniGameStage(World& world, UImanager* ui, bool offline = false);

// Wires the mini-game into the level scene: the root becomes the director's `miniGame`, and
// every level with a fall point gets its StopFall marker.
void AttachMiniGame(World& world, TimelineEvent& te, UImanager* ui, const std::vector<const LevelData*>& levels);

// The runner's captions (content/levels/minigame_captions.json), read with checked members:
// false (and the faults) when the file is refused; the runner then shows no captions.
bool ReadMiniGameCaptions(const std::string& text, std::vector<ContentFault>& faults);
// Reads the shipped file and adds its faults (for --check-content).
void CheckMiniGameCaptions(const std::string& root, std::vector<ContentFault>& faults);

}  // namespace kemora
