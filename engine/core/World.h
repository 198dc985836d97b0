// The world: owns every game object, moves time, runs the frame in the engine's order and
// replaces scenes at the frame boundary. One world is current at a time (World::Current()).
//
// One frame, World::Step(dt):
//   1. input hooks (UI hit-testing) read this frame's input
//   2. fixed physics steps: one per whole 0.02 s of scaled time
//   3. Start of components not yet started, then Update (creation order)
//   4. routines and delayed calls whose wait is over
//   5. timeline hooks        6. animation hooks, then the IK pass
//   7. LateUpdate            8. render hooks (none headless)
//   9. end: input forgotten, deferred destroys, a requested scene load
#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Time.h"

namespace kemora {

enum class FramePhase { Input, Fixed, Timeline, Animation, IK, Render };

// A background scene load. Progress rises to 0.9 and stays there until activation is
// allowed; the scene is replaced at the end of a following frame, when isDone turns true.
struct AsyncLoad {
    int sceneIndex = -1;
    float progress = 0;
    bool isDone = false;
    bool allowSceneActivation = true;
};

struct SceneInfo {
    int index;
    std::string name;
    std::function<void(World&)> build;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static bool HasCurrent();

    // --- objects -------------------------------------------------------------
    GameObject* CreateObject(std::string name, Transform* parent = nullptr, bool active = true);
    // Deferred to the end of the frame (OnDisable, then OnDestroy, children too).
    void Destroy(GameObject* object, double delay = 0);
    void Destroy(Component* component);
    void DontDestroyOnLoad(GameObject* object);
    GameObject* Find(std::string_view name) const;  // first active root-or-child by name
    std::vector<GameObject*> FindWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto& o : objects_)
            if (o && !o->destroyPending_ && (includeInactive || o->activeInHierarchy_))
                if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& o : objects_)
            if (o && !o->destroyPending_ && (includeInactive || o->activeInHierarchy_))
                for (auto& c : o->components_)
                    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    // Components created after the one with instance id `afterId`, in creation order (ids
    // rise with creation): systems pick up newcomers without rescanning the whole scene.
    std::span<Component* const> ComponentsCreatedAfter(int afterId) const;
    size_t ObjectCount() const;

    // While a build batch is open, new components wait for Awake/OnEnable until the batch
    // closes, so a builder can set fields first (a scene load opens one).
    void BeginBuild();
    void EndBuild();

    // --- time and frames ----------------------------------------------------------
    void Step(double realSeconds);
    const TimeState& time() const { return time_; }
    TimeState& mutableTime() { return time_; }
    InputState& input() { return input_; }
    Scheduler& scheduler() { return scheduler_; }
    bool quitRequested() const { return quit_; }
    void RequestQuit() { quit_ = true; }

    // Engine systems (physics, timeline, animation, UI, rendering) hook into the frame.
    int AddHook(FramePhase phase, std::function<void()> fn);
    void RemoveHook(int id);

    // --- scenes --------------------------------------------------------------------
    void RegisterScene(int index, std::string name, std::function<void(World&)> build);
    void LoadScene(int index);
    void LoadScene(std::string_view name);
    std::shared_ptr<AsyncLoad> LoadSceneAsync(int index);
    // Builds a scene now, outside a frame (start-up).
    void LoadSceneNow(int index);
    const std::string& activeSceneName() const { return activeScene_; }
    int activeSceneIndex() const { return activeSceneIndex_; }
    // How many scenes have been built so far (a reload of the same scene counts too).
    int scenesBuilt() const { return scenesBuilt_; }
    int sceneCount() const { return static_cast<int>(scenes_.size()); }

    int NextInstanceId() { return nextInstanceId_++; }

private:
    friend class GameObject;
    friend class Component;
    void Activate(Component* c);
    void DeliverEnable(GameObject& object);
    void DeliverDisable(GameObject& object);
    void RunStarts();
    void FinishDestroys();
    void DestroyNow(GameObject* object);
    void ReplaceScene(int index);
    void RunHooks(FramePhase phase);
    void RunFixedUpdates();
    void RunUpdates();
    void RunLateUpdates();
    const SceneInfo* FindScene(int index) const;

    TimeState time_;
    InputState input_;
    Scheduler scheduler_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;  // creation order
    // Per phase, the enabled components of active objects (OnEnable delivered) whose hook may
    // be overridden, in creation order. Kept by enable/disable; a default hook flags itself
    // on its first call and leaves. A pass visits what is listed when it reaches it and skips
    // components created during the pass, as a walk over every component would.
    class PhaseList {
    public:
        void Insert(Component* c);
        void Remove(Component* c);
        // Calls fn(c) for each listed component created up to `lastId`, in order.
        template <class Fn>
        void Run(int lastId, Fn&& fn);
        size_t size() const { return items_.size(); }

    private:
        std::vector<Component*> items_;
        std::ptrdiff_t cursor_ = -1;  // index being visited while a pass runs
        bool running_ = false;
    };
    PhaseList fixedUpdaters_, updaters_, lateUpdaters_;
    void MarkEnabled(Component* c);   // OnEnable is about to be delivered
    void MarkDisabled(Component* c);  // OnDisable is about to be delivered
    std::vector<Component*> startQueue_;
    std::vector<Component*> pendingAwake_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<std::unique_ptr<Component>> graveyard_;
    bool sweepNeeded_ = false;
    std::vector<Component*> componentDestroyQueue_;
    struct DelayedDestroy {
        Ref<GameObject> object;
        double due;
    };
    std::vector<DelayedDestroy> delayedDestroys_;
    struct Hook {
        int id;
        FramePhase phase;
        // Shared, so a frame holds a running hook by a count, not a copy of the function (a
        // copy allocates): the hook may add hooks or remove itself while it runs.
        std::shared_ptr<std::function<void()>> fn;
    };
    std::vector<Hook> hooks_;
    int nextHook_ = 1;
    int buildDepth_ = 0;
    double fixedAccumulator_ = 0;
    std::vector<SceneInfo> scenes_;
    int pendingScene_ = -1;
    std::shared_ptr<AsyncLoad> asyncLoad_;
    bool asyncActivateThisFrame_ = false;
    std::string activeScene_;
    int activeSceneIndex_ = -1;
    int scenesBuilt_ = 0;
    int nextInstanceId_ = 1;
    bool quit_ = false;
};

}  // namespace kemora
