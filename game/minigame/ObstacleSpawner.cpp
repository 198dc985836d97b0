// ObstacleSpawner: the spawn loop, both kinds of spawn, the captions and the obstacle drop.
#include "game/minigame/ObstacleSpawner.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Graphic.h"
#include "game/minigame/MiniGameManager.h"
#include "game/minigame/MoveAxes.h"
#include "game/minigame/SimpleMover.h"
#include "game/minigame/TexListMiniGame.h"
#include "game/story/GameManager.h"
#include "game/story/StoryConstants.h"

namespace kemora {

namespace {
// Runs a timed loop that builds obstacles from templates, sets them at the spawn point and gives
// each a mover. The story level, 0 without a GameManager, picks the path of each spawn: the last
// level walks the obstacle list by counter, the others draw from it at random. The loop and the
// caption scroll in Update both depend on `running`. Spawned obstacles stay listed until ResetOb
// makes them fall.
int Level() { return GameManager::instance ? GameManager::instance->indexTimeLinelevel : 0; }
void SetText(const Ref<Text>& t, const std::string& s) {
    if (t) t->text = s;
}
}  // namespace

void ObstacleSpawner::StartSpawning() {
    // A second loop would overwrite the handle of the first, which could then no longer be
    // stopped.
    if (running) return;
    running = true;
    spawnRoutine = StartCoroutine(SpawnLoop());
}

void ObstacleSpawner::StopSpawning() {
    running = false;
    // Clearing `running` is not enough: a restart during the loop's wait would set it again and
    // leave two loops spawning.
    if (spawnRoutine) StopCoroutine(spawnRoutine);
    spawnRoutine = {};
}

void ObstacleSpawner::EndGame() {
    StopSpawning();
    ResetOb();
}

Routine ObstacleSpawner::SpawnLoop() {
    countEnd = 0;
    checkRanDum = 0;
    while (running) {
        SpawnOne();
        // With 1.5 and 0.7 the wait lies between 0.8 and 2.2 seconds; the floor matters only for
        // wider ranges.
        float w = spawnInterval + Random::Range(-spawnIntervalRandomRange, spawnIntervalRandomRange);
        if (w < kMinimumGap) w = kMinimumGap;
        co_await Wait(w);
    }
}

void ObstacleSpawner::Place(const ObjectTemplate& tpl) {
    if (!tpl.build) return;
    GameObject* ob = tpl.build(world());
    if (!ob) return;
    // Without a parent, local position equals world position, so the spawn point's world position
    // can be assigned directly.
    ob->transform().SetParent(nullptr);
    ob->transform().localPosition = spawnPoint ? spawnPoint->transform().position() : glm::vec3(0.0f);
    ob->transform().localRotation = glm::quat(1, 0, 0, 0);
    activeObstacles.emplace_back(ob);
    ob->AddComponent<SimpleMover>()->speed = obstacleSpeed;
    // ScoreCheck gives points only to objects with this tag.
    ob->tag = "Obstacle";
    world().Destroy(ob, 10.0);
    ++spawned_;
}

void ObstacleSpawner::SpawnOne() {
    int L = Level();
    if (L != story::kLastLevel) {
        if (obstaclePrefabs.empty()) return;
        // A level without a caption entry keeps the old text and still spawns.
        if (L >= 0 && L < static_cast<int>(texListMiniGames.size()) && texListMiniGames[static_cast<size_t>(L)]) {
            std::string caption = texListMiniGames[static_cast<size_t>(L)]->GetTxt();
            SetText(txxtShowMove, caption);
            SetText(txxtShowoNfALSE, caption);
        }
        int i = Random::Range(0, static_cast<int>(obstaclePrefabs.size()));
        if (obstaclePrefabs[static_cast<size_t>(i)]) Place(*obstaclePrefabs[static_cast<size_t>(i)]);
        return;
    }

    SetText(txxtShowMove, "");
    if (obstaclePrefabs.empty()) return;
    checkRanDum += 1;
    ObjectTemplateRef tpl;
    // Spawns 1 to 9 use list entries 0 to 8, spawn 10 is random and leaves `countEnd` at 9, so
    // spawn 11 uses entry 9.
    if (checkRanDum % 10 == 0) {
        if (staclesRandum.empty()) {
            // The scene must give the proposal run a random pool; without one this spawn is skipped.
            Log::Warning("ObstacleSpawner: staclesRandum is empty; spawn " + std::to_string(checkRanDum) + " skipped");
        } else {
            tpl = staclesRandum[static_cast<size_t>(Random::Range(0, static_cast<int>(staclesRandum.size())))];
        }
    } else {
        tpl = obstaclePrefabs[static_cast<size_t>(std::min<int>(countEnd, static_cast<int>(obstaclePrefabs.size()) - 1))];
        countEnd += 1;
    }

    // `countEnd` has already moved on, so an entry with index 1 appears with the first obstacle.
    for (auto& entry : Level33ShowTxxt) {
        if (entry.index != countEnd) continue;
        if (TexListMiniGame* cap = entry.texListMiniGame.get()) {
            cap->SetTxxt();
            auto* mover = cap->GetComponent<SimpleMover>();
            if (!mover) mover = cap->gameObject().AddComponent<SimpleMover>();
            if (cap->g1) cap->g1->fontSize = 30;
            SetText(txxtShowoNfALSE, cap->GetTxt());
            // Read before the mover shifts the caption, so HideCaption can put it back.
            float x = PieceX(cap->gameObject());
            mover->speed = 2.5f;
            StartCoroutine(HideCaption(cap, x));
        }
        break;
    }

    if (tpl) Place(*tpl);

    // With 12 prefabs, the twelfth list spawn brings the counter to 12 and back to 11, so the next
    // list spawn repeats the last prefab and adds 500 again.
    if (countEnd == static_cast<int>(obstaclePrefabs.size())) {
        countEnd -= 1;
        if (MiniGameManager* m = manager ? manager.get() : MiniGameManager::instance.get()) m->SetPoint(m->Point() + 500);
    }
}

Routine ObstacleSpawner::HideCaption(Ref<TexListMiniGame> caption, float x) {
    co_await Wait(20.0);
    // The caption may be destroyed during the wait, so the Ref is read again.
    if (TexListMiniGame* cap = caption.get()) {
        cap->gameObject().SetActive(false);
        SetPieceX(cap->gameObject(), x);
    }
}

void ObstacleSpawner::ResetOb() {
    for (auto& ref : activeObstacles) {
        GameObject* ob = ref.get();
        if (!ob || ob->destroyed()) continue;
        for (auto* box : ob->GetComponentsInChildren<BoxCollider2D>(true)) box->SetEnabled(false);
        auto* body = ob->GetComponent<Rigidbody2D>();
        if (!body) body = ob->AddComponent<Rigidbody2D>();
        // A dynamic body with gravity makes the obstacle fall, its box colliders already off.
        body->bodyType = RigidbodyType2D::Dynamic;
        body->gravityScale = 1.0f;
        body->mass = 1.0f;
    }
    activeObstacles.clear();
}

void ObstacleSpawner::Update() {
    // Last-level captions have their own SimpleMover.
    if (!running || Level() == story::kLastLevel || !txxtShowMove) return;
    GameObject& cap = txxtShowMove->gameObject();
    MoveOwnAxes(cap, {-speedMoveTextShow * world().time().deltaTime, 0.0f});
    if (targetTextShowMove && targetTextShowBack && PieceX(cap) <= PieceX(*targetTextShowMove))
        SetPieceX(cap, PieceX(*targetTextShowBack));
}

}  // namespace kemora
