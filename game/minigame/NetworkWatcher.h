// Starts a run by itself when the device loses its internet connection (showing the offline
// panel) and stops it when the connection returns. It drives its own offline runner (a second
// MiniGameManager, `offline`); a story run in progress is left alone and not covered, and
// during a story scene (a level's timeline live) the offline runner is not started at all.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class MiniGameManager;

class NetworkWatcher : public Component {
public:
    Ref<GameObject> dinoPanel;
    Ref<MiniGameManager> miniGameManager;
    bool lastReachable = true;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    bool offlineRun_ = false;  // the run on screen is the watcher's own offline play
};

}  // namespace kemora
