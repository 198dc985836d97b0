// NetworkWatcher: compares the platform's reachability with the last check every frame.
#include "game/minigame/NetworkWatcher.h"

#include "engine/core/GameObject.h"
#include "engine/services/Reachability.h"
#include "game/minigame/MiniGameManager.h"

namespace kemora {

void NetworkWatcher::Awake() { lastReachable = true; }

void NetworkWatcher::Start() {
    if (dinoPanel) dinoPanel->SetActive(false);
    lastReachable = Reachability::IsReachable();
}

void NetworkWatcher::Update() {
    bool reachable = Reachability::IsReachable();
    if (reachable == lastReachable) return;
    if (reachable) {
        if (miniGameManager) miniGameManager->StopMiniGame();
        if (dinoPanel) dinoPanel->SetActive(false);
    } else {
        if (dinoPanel) dinoPanel->SetActive(true);
        if (miniGameManager) miniGameManager->StartMiniGame();
    }
    lastReachable = reachable;
}

}  // namespace kemora
