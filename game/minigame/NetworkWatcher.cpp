// NetworkWatcher: compares the platform's reachability with the last check every frame.
#include "game/minigame/NetworkWatcher.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/services/Reachability.h"
#include "engine/timeline/PlayableDirector.h"
#include "game/minigame/MiniGameManager.h"
#include "game/story/TimelineEvent.h"

namespace kemora {

namespace {
// A level's timeline is live in this scene: the story is on screen (its lines, its question or
// its level end).
bool StorySceneOn() {
    TimelineEvent* te = TimelineEvent::instance.get();
    PlayableDirector* d = te ? te->director.get() : nullptr;
    return d && d->gameObject().activeInHierarchy();
}
}  // namespace

void NetworkWatcher::Awake() { lastReachable = true; }

void NetworkWatcher::Start() {
    if (dinoPanel) dinoPanel->SetActive(false);
    lastReachable = Reachability::IsReachable();
    // From here on a change is noticed; a scene that starts offline has nothing to change from.
    Log::Info(std::string("NetworkWatcher: watching the connection (") + (lastReachable ? "online" : "offline") + ")");
}

void NetworkWatcher::Update() {
    bool reachable = Reachability::IsReachable();
    if (reachable == lastReachable) return;
    lastReachable = reachable;
    MiniGameManager* m = miniGameManager.get();
    // A story run is the story's: a drop or a return never resets, stops, hides or covers it.
    MiniGameManager* story = MiniGameManager::instance.get();
    for (MiniGameManager* run : {story, m})
        if (run && run->inStoryRun() && !offlineRun_) {
            if (!reachable) Log::Info("NetworkWatcher: offline during a story run; the run goes on");
            return;
        }
    // A story scene needs no connection: it plays on, and the offline runner stays away rather
    // than mixing its set, its man and its score into the scene.
    if (!reachable && !offlineRun_ && StorySceneOn()) {
        Log::Info("NetworkWatcher: offline during a story scene; the story plays on without the offline runner");
        return;
    }
    if (reachable) {
        if (!offlineRun_) {
            if (StorySceneOn()) Log::Info("NetworkWatcher: back online during a story scene");
            return;
        }
        offlineRun_ = false;
        if (m) m->StopMiniGame();
        if (dinoPanel) dinoPanel->SetActive(false);
    } else {
        if (dinoPanel) {
            // The offline runner comes up where the player is looking, with its own panel.
            if (Camera* cam = Camera::main()) {
                glm::vec3 p = dinoPanel->transform().position();
                glm::vec3 c = cam->transform().position();
                dinoPanel->transform().SetPosition({c.x, c.y - cam->viewDrop(), p.z});  // the view's centre
            }
            dinoPanel->SetActive(true);
        }
        if (m)
            if (GameObject* panel = m->gameOPanel()) panel->SetActive(true);
        if (m) m->StartMiniGame();
        offlineRun_ = true;
    }
}

}  // namespace kemora
