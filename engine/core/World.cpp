// The lifecycle order, written once: creation, activation, the frame, destruction, scene loads.
#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace kemora {

namespace {
// Set by the World constructor and cleared by the destructor, so the world built last is the
// current one.
World* g_current = nullptr;
}

// time_ is declared before scheduler_ in the class, so the clock already exists when the scheduler
// is handed it.
World::World() : scheduler_(time_) { g_current = this; }

// The scheduler forgets each component before objects_.clear() deletes it. g_current is reset
// last, and only if it still points here, so ending an older world leaves a newer one current.
World::~World() {
    // Tear down without lifecycle calls: the process or the test is ending.
    for (auto& o : objects_)
        if (o)
            for (auto& c : o->components_) scheduler_.ForgetOwner(c.get());
    objects_.clear();
    if (g_current == this) g_current = nullptr;
}

// Dereferences without a check, so a world must exist; HasCurrent() is the test for callers that
// may run without one.
World& World::Current() { return *g_current; }
bool World::HasCurrent() { return g_current != nullptr; }

// ---------------------------------------------------------------- objects

GameObject* World::CreateObject(std::string name, Transform* parent, bool active) {
    // Ownership ends up in objects_; the raw pointer returned stays valid until the sweep in
    // FinishDestroys deletes the object.
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = obj.get();
    ObjectTable::Register(raw);
    raw->instanceId_ = NextInstanceId();
    raw->activeSelf_ = active;
    objects_.push_back(std::move(obj));
    if (parent) {
        raw->transform_.parent_ = parent;
        parent->children_.push_back(&raw->transform_);
    }
    // One level is enough, because the parent's activeInHierarchy_ already includes its own
    // ancestors. No hooks are due here, since the object has no components yet.
    bool parentActive = !parent || parent->gameObject().activeInHierarchy_;
    raw->activeInHierarchy_ = active && parentActive;
    return raw;
}

// Owner and id are set before Activate, because Awake may run inside this call. Ids only rise, so
// appending keeps world_.components_ sorted by id, which ComponentsCreatedAfter relies on. On an
// inactive object the component waits for DeliverEnable.
void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    ObjectTable::Register(raw);
    raw->instanceId_ = world_.NextInstanceId();
    components_.push_back(std::move(c));
    world_.components_.push_back(raw);
    if (activeInHierarchy_) world_.Activate(raw);
}

// Brings a component as far as its state allows: Awake once in its life, even when it is disabled,
// then OnEnable, then a place in the start queue. Repeated calls are harmless, because awoken_,
// enableCalled_ and startQueued_ each block a second delivery.
void World::Activate(Component* c) {
    if (buildDepth_ > 0) {
        // A component may be listed twice, for instance when its object is switched off and on
        // during the build; the second Activate then finds nothing left to do.
        pendingAwake_.push_back(c);
        return;
    }
    if (c->destroying_) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
    }
    // Checked after Awake, since that hook may have disabled the component or deactivated its
    // object.
    if (c->enabled_ && !c->enableCalled_ && c->owner_->activeInHierarchy_) {
        // Set before the hook runs, so a nested Activate from inside OnEnable does not deliver it
        // again.
        c->enableCalled_ = true;
        MarkEnabled(c);
        c->OnEnable();
        if (!c->started_ && !c->startQueued_) {
            c->startQueued_ = true;
            startQueue_.push_back(c);
        }
    }
}

void World::BeginBuild() { buildDepth_++; }

void World::EndBuild() {
    // Only the outermost EndBuild goes on: with two batches open the first call takes the depth
    // from 2 to 1 and returns. A call with no open batch is ignored.
    if (buildDepth_ == 0 || --buildDepth_ > 0) return;
    // Awake and OnEnable for every new component (object by object, in creation order)
    // before any of them starts.
    std::vector<Component*> pending;
    // The depth is now 0, so components that an Awake attaches are activated at once instead of
    // joining this list.
    pending.swap(pendingAwake_);
    for (Component* c : pending)
        if (c->owner_->activeInHierarchy_) Activate(c);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    bool parentActive = !transform_.parent() || transform_.parent()->gameObject().activeInHierarchy_;
    RefreshHierarchy(parentActive);
}

void GameObject::OnParentChanged(bool wasActive) {
    bool parentActive = !transform_.parent() || transform_.parent()->gameObject().activeInHierarchy_;
    if ((activeSelf_ && parentActive) != wasActive) RefreshHierarchy(parentActive);
}

// Sets the effective state before the hooks run, so they see the new value, and handles the object
// before its children. It stops where the result does not change: a child with activeSelf_ false
// stays inactive when its parent is switched on, so nothing below it is visited.
void GameObject::RefreshHierarchy(bool parentActive) {
    bool now = activeSelf_ && parentActive;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now)
        world_.DeliverEnable(*this);
    else
        world_.DeliverDisable(*this);
    // Children copied: a hook may re-parent or create objects.
    std::vector<Transform*> children = transform_.children();
    for (Transform* child : children) child->gameObject().RefreshHierarchy(now);
}

void World::DeliverEnable(GameObject& object) {
    // Copied because a hook may attach components, which would move the list; those newcomers are
    // activated by Attach itself. The flag is read again for each one because a hook may
    // deactivate the object midway.
    std::vector<Component*> list;
    for (auto& c : object.components_) list.push_back(c.get());
    for (Component* c : list)
        if (object.activeInHierarchy_) Activate(c);
}

void World::DeliverDisable(GameObject& object) {
    for (auto& c : object.components_) {
        if (c->enableCalled_) {
            c->enableCalled_ = false;
            MarkDisabled(c.get());
            c->OnDisable();
        }
        // Done even for components whose OnEnable was never delivered: StartCoroutine looks at the
        // object's active state, not at enabled_, so a disabled component can own routines.
        scheduler_.StopAllOf(c.get());
    }
}

// Unlike deactivating the object, disabling one component does not stop its routines here. On an
// inactive object only the flag changes, and Activate reads it when the object comes back.
void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!owner_->activeInHierarchy_ || destroying_) return;
    if (on) {
        owner_->world_.Activate(this);
    } else if (enableCalled_) {
        enableCalled_ = false;
        owner_->world_.MarkDisabled(this);
        OnDisable();
    }
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_->activeInHierarchy_ && !destroying_;
}

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }

Component::~Component() = default;

RoutineHandle Component::StartCoroutine(Routine routine) {
    if (!owner_->activeInHierarchy_ || destroying_) {
        Log::Warning("ROUTINE: cannot start a routine on inactive object " + owner_->name);
        // The caller gets a default handle and the routine is dropped, not kept for later
        // activation.
        return {};
    }
    return world().scheduler_.Start(this, std::move(routine));
}
void Component::StopCoroutine(RoutineHandle h) { world().scheduler_.Stop(h); }
void Component::StopAllCoroutines() { world().scheduler_.StopAllOf(this); }
bool Component::IsRunning(RoutineHandle h) const { return world().scheduler_.IsRunning(h); }
void Component::Invoke(double delay, std::function<void()> fn) {
    world().scheduler_.Invoke(this, delay, std::move(fn));
}
void Component::CancelInvoke() { world().scheduler_.CancelInvokes(this); }

GameObject::GameObject(World& world, std::string n) : name(std::move(n)), world_(world), transform_(*this) {}

// Components go first, while the name and transform they may reach through their owner still
// exist.
GameObject::~GameObject() {
    components_.clear();
    // Children are owned by the world too; here we only cut the links.
    for (Transform* child : transform_.children_) child->parent_ = nullptr;
    transform_.Detach();
}

void World::Destroy(GameObject* object, double delay) {
    if (!object || object->destroyPending_) return;
    if (delay > 0) {
        // The due time is in scaled seconds: a delay of 2 asked for at time 3 falls due at 5, and
        // does not come closer while timeScale is 0. The object is not marked pending, so Find
        // still returns it meanwhile.
        delayedDestroys_.push_back({Ref<GameObject>(object), time_.time + delay});
        return;
    }
    // Hides the object from the Find functions at once and blocks a second queue entry, while its
    // components go on running until FinishDestroys.
    object->destroyPending_ = true;
    destroyQueue_.push_back(object);
}

void World::Destroy(Component* component) {
    if (!component || component->destroying_) return;
    // destroying_ is not set yet, so the same component can be queued twice; FinishDestroys skips
    // the repeat.
    componentDestroyQueue_.push_back(component);
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // Survival belongs to the root: the whole tree goes with it.
    object->transform_.root()->gameObject().surviveLoads_ = true;
}

GameObject* World::Find(std::string_view name) const {
    for (auto& o : objects_)
        if (o && o->activeInHierarchy_ && !o->destroyPending_ && o->name == name) return o.get();
    return nullptr;
}

std::vector<GameObject*> World::FindWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (o && o->activeInHierarchy_ && !o->destroyPending_ && o->tag == tag) out.push_back(o.get());
    return out;
}

// Binary search over ids in rising order: with ids 3, 5 and 8 and afterId 5, the span holds just
// the component with id 8. It points into components_, so attaching a component or a sweep can
// invalidate it.
std::span<Component* const> World::ComponentsCreatedAfter(int afterId) const {
    auto first = std::partition_point(components_.begin(), components_.end(),
                                      [afterId](const Component* c) { return c->instanceId_ <= afterId; });
    return {components_.data() + (first - components_.begin()), static_cast<size_t>(components_.end() - first)};
}

size_t World::ObjectCount() const {
    size_t n = 0;
    for (auto& o : objects_) n += o ? 1 : 0;
    return n;
}

// Runs the hooks and unlinks the tree but deletes nothing, so pointers held by callers further up
// stay valid until the sweep.
void World::DestroyNow(GameObject* object) {
    if (object->dead_) return;
    // Children first, as a tree: each one disables, then is destroyed.
    std::vector<Transform*> children = object->transform_.children();
    for (Transform* child : children) DestroyNow(&child->gameObject());
    // Needed for objects that did not come through Destroy, such as children and scene roots; a
    // hook that calls Destroy on this object is then ignored.
    object->destroyPending_ = true;
    for (auto& c : object->components_) {
        Component* raw = c.get();
        if (raw->destroying_) continue;
        if (raw->enableCalled_) {
            raw->enableCalled_ = false;
            MarkDisabled(raw);
            raw->OnDisable();
        }
        raw->destroying_ = true;
        raw->OnDestroy();
        scheduler_.ForgetOwner(raw);
    }
    object->activeInHierarchy_ = false;
    object->transform_.Detach();
    object->dead_ = true;  // deleted by the sweep at the end of FinishDestroys
    sweepNeeded_ = true;
}

void World::FinishDestroys() {
    // The index advances only when nothing is erased, since erasing moves the next entry into this
    // slot. Due objects join destroyQueue_ and are destroyed further down in this same call.
    for (size_t i = 0; i < delayedDestroys_.size();) {
        if (time_.time + 1e-9 >= delayedDestroys_[i].due) {
            if (GameObject* o = delayedDestroys_[i].object.get()) Destroy(o);
            delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    // Loops until empty, because OnDisable or OnDestroy may queue more components.
    while (!componentDestroyQueue_.empty()) {
        std::vector<Component*> queue;
        queue.swap(componentDestroyQueue_);
        for (Component* c : queue) {
            if (c->destroying_) continue;
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                MarkDisabled(c);
                c->OnDisable();
            }
            c->destroying_ = true;
            sweepNeeded_ = true;
            c->OnDestroy();
            scheduler_.ForgetOwner(c);
            auto& list = c->owner_->components_;
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it->get() == c) {
                    // Kept alive until the sweep: the local queue may name it again, and
                    // components_ and startQueue_ still hold raw pointers to it.
                    graveyard_.push_back(std::move(*it));
                    list.erase(it);
                    break;
                }
        }
    }
    while (!destroyQueue_.empty()) {
        std::vector<GameObject*> queue;
        queue.swap(destroyQueue_);
        // Collect live refs first: destroying a parent destroys its queued children too.
        std::vector<Ref<GameObject>> refs(queue.begin(), queue.end());
        for (auto& r : refs)
            if (GameObject* o = r.get()) DestroyNow(o);
    }
    // Sweep: lists first (they hold raw pointers), then delete. Only after a destroy: an idle
    // frame does not walk the lists.
    if (!sweepNeeded_) return;
    sweepNeeded_ = false;
    // Reads the component itself, so both lists must be filtered before the graveyard and the dead
    // objects are freed.
    auto gone = [](Component* c) { return !c || c->destroying_; };
    std::erase_if(components_, gone);
    std::erase_if(startQueue_, gone);
    graveyard_.clear();
    std::erase_if(objects_, [](auto& o) { return !o || o->dead_; });
}

// ---------------------------------------------------------------- frame

int World::AddHook(FramePhase phase, std::function<void()> fn) {
    int id = nextHook_++;
    hooks_.push_back({id, phase, std::make_shared<std::function<void()>>(std::move(fn))});
    return id;
}

// Only empties the entry; Step erases it after the last phase. Erasing here would shift the
// indices RunHooks is walking.
void World::RemoveHook(int id) {
    for (auto& h : hooks_)
        if (h.id == id) h.fn = nullptr;
}

void World::RunHooks(FramePhase phase) {
    // By index, with the size read each time, because a hook may add hooks and move the vector.
    // One added for the running phase is reached in the same pass.
    for (size_t i = 0; i < hooks_.size(); ++i)
        if (hooks_[i].phase == phase && hooks_[i].fn) {
            std::shared_ptr<std::function<void()>> fn = hooks_[i].fn;  // lives while it runs
            if (*fn) (*fn)();
        }
}

void World::RunStarts() {
    std::vector<Component*> queue;
    // Components queued while these starts run go into the emptied member and wait for the next
    // frame.
    queue.swap(startQueue_);
    for (Component* c : queue) {
        if (!c) continue;
        // Cleared before the checks below, so a component that is skipped as disabled can be
        // queued again by Activate.
        c->startQueued_ = false;
        if (c->started_ || c->destroying_) continue;
        if (!c->isActiveAndEnabled()) {
            continue;  // starts when it is next enabled (Activate queues it again)
        }
        c->started_ = true;
        c->Start();
    }
}

// ---------------------------------------------------------------- per-phase lists

namespace {
// Instance ids are handed out in rising order and not reused, so this is creation order.
bool ById(const Component* a, const Component* b) { return a->GetInstanceID() < b->GetInstanceID(); }
}  // namespace

void World::PhaseList::Insert(Component* c) {
    auto at = std::lower_bound(items_.begin(), items_.end(), c, ById);
    if (at != items_.end() && *at == c) return;
    const std::ptrdiff_t index = at - items_.begin();
    items_.insert(at, c);
    // With the cursor at 3, an insertion at index 1 moves the visited component to 4; the cursor
    // follows, so that component is not visited twice.
    if (running_ && index <= cursor_) ++cursor_;  // an earlier one: this pass has gone past it
}

void World::PhaseList::Remove(Component* c) {
    auto at = std::lower_bound(items_.begin(), items_.end(), c, ById);
    if (at == items_.end() || *at != c) return;
    const std::ptrdiff_t index = at - items_.begin();
    items_.erase(at);
    // With the cursor at 3, removing index 1 moves the next component from 4 to 3; the cursor
    // drops to 2 and the loop's increment lands on it. A component removing itself works the same
    // way.
    if (running_ && index <= cursor_) --cursor_;  // the one after it is visited next
}

template <class Fn>
void World::PhaseList::Run(int lastId, Fn&& fn) {
    running_ = true;
    for (cursor_ = 0; cursor_ < static_cast<std::ptrdiff_t>(items_.size()); ++cursor_) {
        Component* c = items_[static_cast<size_t>(cursor_)];
        // The list is sorted by id, so everything after this one is newer too and the pass can
        // end.
        if (c->GetInstanceID() > lastId) break;  // created during this pass: next frame
        fn(c);
    }
    running_ = false;
    cursor_ = -1;
}

void World::MarkEnabled(Component* c) {
    if (!c->noFixedUpdate_) fixedUpdaters_.Insert(c);
    if (!c->noUpdate_) updaters_.Insert(c);
    if (!c->noLateUpdate_) lateUpdaters_.Insert(c);
}

void World::MarkDisabled(Component* c) {
    if (!c->noFixedUpdate_) fixedUpdaters_.Remove(c);
    if (!c->noUpdate_) updaters_.Remove(c);
    if (!c->noLateUpdate_) lateUpdaters_.Remove(c);
}

// The three per-component phases: components that have started, in creation order; those
// created during a pass join next frame.
void World::RunFixedUpdates() {
    // The last id handed out before the pass begins, which is what marks components created during
    // it.
    fixedUpdaters_.Run(nextInstanceId_ - 1, [this](Component* c) {
        // Fixed steps come before RunStarts in a frame, so a new component stays listed but gets
        // no FixedUpdate until it has started.
        if (!c->started_) return;
        c->FixedUpdate();
        // Must happen here: MarkDisabled passes over a flagged component, so its pointer would
        // otherwise stay in the list after it is deleted.
        if (c->noFixedUpdate_) fixedUpdaters_.Remove(c);
    });
}

void World::RunUpdates() {
    updaters_.Run(nextInstanceId_ - 1, [this](Component* c) {
        if (!c->started_) return;
        c->Update();
        if (c->noUpdate_) updaters_.Remove(c);
    });
}

void World::RunLateUpdates() {
    lateUpdaters_.Run(nextInstanceId_ - 1, [this](Component* c) {
        if (!c->started_) return;
        c->LateUpdate();
        if (c->noLateUpdate_) lateUpdaters_.Remove(c);
    });
}

void World::Step(double realSeconds) {
    // Clocks accumulate in double so whole steps add up exactly (three 1/50 s steps make
    // 0.06 s); the per-frame steps are handed out as floats.
    double real = std::clamp(realSeconds, 0.0, static_cast<double>(time_.maximumDeltaTime));
    // The limit applies before scaling, and realtime uses the limited value as well: after a 0.5 s
    // stall both clocks move by 0.1 s at scale 1.
    double scaled = real * time_.timeScale;
    time_.frameCount++;
    time_.unscaledDeltaTime = static_cast<float>(real);
    time_.realtime += real;
    time_.deltaTime = static_cast<float>(scaled);
    time_.time += scaled;

    RunHooks(FramePhase::Input);

    // What is left over carries to later frames: at a 0.02 s step, 0.05 s runs two steps and keeps
    // about 0.01. The small tolerance stops rounding from delaying a step that is due. At
    // timeScale 0 nothing accumulates, though Update still runs.
    fixedAccumulator_ += scaled;
    while (fixedAccumulator_ + 1e-9 >= time_.fixedDeltaTime) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        RunFixedUpdates();
        RunHooks(FramePhase::Fixed);
    }

    RunStarts();
    RunUpdates();

    scheduler_.Resume();
    RunHooks(FramePhase::Timeline);
    RunHooks(FramePhase::Animation);
    RunHooks(FramePhase::IK);
    RunLateUpdates();
    RunHooks(FramePhase::Render);

    input_.EndFrame();
    FinishDestroys();
    // Safe for the indices in RunHooks only because every phase of the frame is over.
    std::erase_if(hooks_, [](const Hook& h) { return !h.fn; });

    if (asyncLoad_) {
        if (asyncActivateThisFrame_) {
            asyncActivateThisFrame_ = false;
            asyncLoad_->progress = 1.0f;
            asyncLoad_->isDone = true;
            int index = asyncLoad_->sceneIndex;
            // Released before the scene is replaced, so a load that the new scene's builder starts
            // is not wiped out.
            asyncLoad_.reset();
            ReplaceScene(index);
            // A scene asked for through LoadScene stays in pendingScene_ and is handled at the end
            // of the next Step.
            return;
        }
        // Progress is stepped per frame, not measured: 0.3, 0.6, 0.9 at the ends of three Steps,
        // and the scene is replaced at the end of the fourth if activation is allowed.
        asyncLoad_->progress = std::min(0.9f, asyncLoad_->progress + 0.3f);
        // Completes on a following frame once activation is allowed and loading reached 0.9.
        if (asyncLoad_->allowSceneActivation && asyncLoad_->progress >= 0.9f)
            asyncActivateThisFrame_ = true;
    }
    if (pendingScene_ >= 0) {
        int index = pendingScene_;
        // Cleared first, so a LoadScene call made while the new scene is being built is kept for
        // the next Step.
        pendingScene_ = -1;
        ReplaceScene(index);
    }
}

// ---------------------------------------------------------------- scenes

void World::RegisterScene(int index, std::string name, std::function<void(World&)> build) {
    // Registering an index again replaces the earlier scene. This can move the entries, so a
    // pointer from FindScene does not outlast it.
    std::erase_if(scenes_, [index](const SceneInfo& s) { return s.index == index; });
    scenes_.push_back({index, std::move(name), std::move(build)});
}

const SceneInfo* World::FindScene(int index) const {
    for (auto& s : scenes_)
        if (s.index == index) return &s;
    return nullptr;
}

void World::LoadScene(int index) {
    if (!FindScene(index)) {
        Log::Error("SCENE: no scene with build index " + std::to_string(index) +
                   "; register it with World::RegisterScene first");
        return;
    }
    // Only records the request, so the caller's scene stays alive until the frame ends; of several
    // requests in one frame the last wins.
    pendingScene_ = index;
}

void World::LoadScene(std::string_view name) {
    for (auto& s : scenes_)
        if (s.name == name) return LoadScene(s.index);
    Log::Error("SCENE: no scene named " + std::string(name));
}

std::shared_ptr<AsyncLoad> World::LoadSceneAsync(int index) {
    auto load = std::make_shared<AsyncLoad>();
    load->sceneIndex = index;
    if (!FindScene(index)) {
        Log::Error("SCENE: no scene with build index " + std::to_string(index));
        return load;  // never completes
    }
    // Only one background load is tracked: a new one takes the place of the old, whose handle then
    // stops advancing.
    asyncLoad_ = load;
    asyncActivateThisFrame_ = false;
    return load;
}

void World::LoadSceneNow(int index) { ReplaceScene(index); }

void World::ReplaceScene(int index) {
    const SceneInfo* scene = FindScene(index);
    if (!scene) return;
    // Everything goes except the trees marked to survive loads.
    std::vector<Ref<GameObject>> doomed;
    // Roots only: DestroyNow takes the children along, and the survive mark is kept on the root.
    for (auto& o : objects_)
        if (o && !o->transform_.parent_ && !o->surviveLoads_) doomed.push_back(o.get());
    for (auto& r : doomed)
        if (GameObject* o = r.get()) DestroyNow(o);
    // The old objects are deleted before the builder runs, so the two scenes do not overlap in
    // memory.
    FinishDestroys();
    activeScene_ = scene->name;
    activeSceneIndex_ = scene->index;
    ++scenesBuilt_;
    auto build = scene->build;  // the builder may register scenes
    // Holds back Awake and OnEnable until the builder returns, so they see the finished scene;
    // Start follows in the next Step.
    BeginBuild();
    build(*this);
    EndBuild();
    Log::Info("SCENE: loaded " + activeScene_);
}

// ---------------------------------------------------------------- static time

double Time::time() { return World::Current().time().time; }
double Time::realtimeSinceStartup() { return World::Current().time().realtime; }
float Time::deltaTime() { return World::Current().time().deltaTime; }
float Time::unscaledDeltaTime() { return World::Current().time().unscaledDeltaTime; }
float Time::timeScale() { return World::Current().time().timeScale; }
// Negative scales become 0. The new scale counts from the next Step; the deltaTime of the current
// frame stays as it was.
void Time::SetTimeScale(float s) { World::Current().mutableTime().timeScale = s < 0 ? 0 : s; }
float Time::fixedDeltaTime() { return World::Current().time().fixedDeltaTime; }
uint64_t Time::frameCount() { return World::Current().time().frameCount; }

}  // namespace kemora
