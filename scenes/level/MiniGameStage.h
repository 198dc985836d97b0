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
class TimelineAsset;
class TimelineEvent;
class UImanager;
class World;
struct LevelData;

namespace minigame_stage {
constexpr int kGroundLayer = 8;
constexpr int kGirlLayer = 9;
constexpr int kObstacleLayer = 10;
}  // namespace minigame_stage

// Builds one mini-game tree (inactive, as the story expects) and returns its root, which
// carries the MiniGameManager: the track, the background art, the runners, the reactions, the
// spawner, the panels and captions, the game-over panel and the per-level records. `offline`
// names it "OfflineMiniGame" and marks its manager as the offline one.
GameObject* BuildMiniGameStage(World& world, bool offline = false);

// Moves the level UI's skip buttons onto the runner's game-over panel and gives them their
// actions (skip, or skip after a rewarded advert).
void HandOverSkipButtons(World& world, UImanager& ui, MiniGameManager& runner);

// The offline runner (a second tree, "OfflineMiniGame") and the network watcher that drives
// only that one; returns its root.
GameObject* BuildOfflineRunner(World& world);

// Wires the story's runner into the level: its root becomes the director's `miniGame`.
void AttachMiniGame(TimelineEvent& te, GameObject* runner);
// The runner's scenery follows the place of the level it interrupts: the place of each level,
// by level index.
void GiveRunnerPlaces(GameObject* runner, const std::vector<const LevelData*>& levels);
// A level with a fall point gets its StopFall marker, on a root track "fall point" of its compile.
void AddFallPoint(TimelineAsset& asset, const LevelData& level);

// The runner's captions (content/levels/minigame_captions.json), read with checked members:
// false (and the faults) when the file is refused; the runner then shows no captions.
bool ReadMiniGameCaptions(const std::string& text, std::vector<ContentFault>& faults);
// Reads the shipped file and adds its faults (for --check-content).
void CheckMiniGameCaptions(const std::string& root, std::vector<ContentFault>& faults);

}  // namespace kemora
