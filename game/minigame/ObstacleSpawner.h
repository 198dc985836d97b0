// The obstacle flow of the runner: a spawn loop with a jittered interval (never under 0.3 s),
// the proposal level's scripted sequence with every tenth spawn from a random pool and its
// timed captions, the scrolling caption of the other levels, and the drop of live obstacles
// after a hit or a win.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/minigame/Level33ShowTxxt.h"
#include "game/minigame/ObjectTemplate.h"

namespace kemora {

class MiniGameManager;
class Text;
class TexListMiniGame;

class ObstacleSpawner : public Component {
public:
    static constexpr float kMinimumGap = 0.3f;

    std::vector<ObjectTemplateRef> obstaclePrefabs;
    std::vector<Ref<GameObject>> activeObstacles;
    std::vector<ObjectTemplateRef> staclesRandum;
    std::vector<Ref<TexListMiniGame>> texListMiniGames;
    float spawnInterval = 1.5f;
    float spawnIntervalRandomRange = 0.7f;
    float obstacleSpeed = 5.0f;
    Ref<GameObject> spawnPoint;
    Ref<Text> txxtShowMove;
    Ref<Text> txxtShowoNfALSE;
    Ref<GameObject> targetTextShowMove;
    Ref<GameObject> targetTextShowBack;
    float speedMoveTextShow = 10.0f;
    bool running = false;
    RoutineHandle spawnRoutine;
    std::vector<kemora::Level33ShowTxxt> Level33ShowTxxt;
    int countEnd = 0;
    Ref<MiniGameManager> manager;  // the mini-game it spawns for; none: the story's (instance)
    int checkRanDum = 0;

    void StartSpawning();
    void StopSpawning();
    void EndGame();
    void ResetOb();
    void SpawnOne();

    // Spawns made since the world began (for watchers and measurements).
    int spawnCount() const { return spawned_; }

protected:
    void Update() override;

private:
    Routine SpawnLoop();
    Routine HideCaption(Ref<TexListMiniGame> caption, float x);
    void Place(const ObjectTemplate& tpl);
    int spawned_ = 0;
};

}  // namespace kemora
