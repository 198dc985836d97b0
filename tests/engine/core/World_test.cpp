// The engine semantics the game relies on: lifecycle order, routines and their owners, time
// scale, dead references, scene replacement and held background loads.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Runs small worlds frame by frame and checks when callbacks, routines, delayed calls, destruction
// and scene changes take effect. The helper components leave evidence, either as strings in a
// trace or as counters, and each test compares that with the exact order or count it expects.
// Frames and Step move simulated time, so waits are checked to the frame without real sleeping.
// This pointer links Tracer and Switcher to the running fixture's trace; it is null outside
// LifecycleTest, and they then record nothing.
std::vector<std::string>* g_trace = nullptr;

// Writes one "tag.Callback" entry per lifecycle call, so a single vector shows the order across
// several objects.
class Tracer : public Component {
public:
    std::string tag;
    explicit Tracer(std::string t = "") : tag(std::move(t)) {}
    void Note(const char* what) {
        if (g_trace) g_trace->push_back(tag + "." + what);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

// Counts resumptions in steps. The nested pair adds 10 and 100 instead of 1, so the total tells
// which parts have run.
class Waiter : public Component {
public:
    int steps = 0;
    Routine Scaled(double s) {
        co_await Wait(s);
        steps++;
    }
    Routine Real(double s) {
        co_await WaitRealtime(s);
        steps++;
    }
    Routine Forever() {
        for (;;) {
            co_await NextFrame();
            steps++;
        }
    }
    Routine Inner() {
        co_await Wait(0.1);
        steps += 10;
    }
    Routine Outer() {
        // Outer goes on only after Inner has finished, so 100 is never added before the 10.
        co_await Inner();
        steps += 100;
    }
};

struct LifecycleTest : ::testing::Test {
    TestWorld tw;
    std::vector<std::string> trace;
    void SetUp() override { g_trace = &trace; }
    // Runs before the fixture's members are destroyed. The trace goes before tw, so a callback
    // made while the world is torn down would otherwise write into a dead vector.
    void TearDown() override { g_trace = nullptr; }
};

TEST_F(LifecycleTest, SceneLoadAwakesAndEnablesEverythingBeforeAnyStart) {
    World& w = tw.world();
    w.RegisterScene(0, "A", [](World& w) {
        auto* a = w.CreateObject("a");
        a->AddComponent<Tracer>("a");
        auto* b = w.CreateObject("b");
        b->AddComponent<Tracer>("b");
        w.CreateObject("c", nullptr, false)->AddComponent<Tracer>("c");  // inactive: no Awake
    });
    w.LoadSceneNow(0);
    // Awake and OnEnable come as a pair for each object in creation order, and no Start appears
    // until a frame runs.
    EXPECT_EQ(trace, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    trace.clear();
    tw.Frames(1);
    // Both Starts come before the first Update, so an Update can count on every component of the
    // scene having started.
    EXPECT_EQ(trace, (std::vector<std::string>{"a.Start", "b.Start", "a.Update", "b.Update"}));
    EXPECT_EQ(w.activeSceneName(), "A");
}

TEST_F(LifecycleTest, ObjectCreatedDuringAFrameStartsNextFrame) {
    World& w = tw.world();
    class Spawner : public Component {
        void Update() override {
            // Created in the middle of the Update pass: Awake and OnEnable run at once, while
            // Start and the first Update wait for the next frame.
            if (!done) world().CreateObject("late")->AddComponent<Tracer>("late");
            done = true;
        }
        bool done = false;
    };
    w.CreateObject("s")->AddComponent<Spawner>();
    tw.Frames(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
    tw.Frames(1);
    EXPECT_EQ(trace.back(), "late.Update");
}

TEST_F(LifecycleTest, InactiveObjectAwakesWhenFirstActivatedAndDestroyIsDeferred) {
    World& w = tw.world();
    GameObject* parent = w.CreateObject("p", nullptr, false);
    // The child itself is not created inactive; it is held back only by its parent, so activating
    // the parent is enough to wake it.
    GameObject* child = w.CreateObject("c", &parent->transform());
    child->AddComponent<Tracer>("c");
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    parent->SetActive(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    // Refers to the child although the parent gets destroyed, so it also shows that destruction
    // reaches the children.
    Ref<GameObject> ref(child);
    w.Destroy(parent);
    EXPECT_TRUE(ref);  // still there until the frame ends
    tw.Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(trace.back(), "c.OnDestroy");
}

// Destroy only marks: the object (or component) keeps taking part in the frame it was destroyed
// in, and OnDisable then OnDestroy run at the frame's end, children before their parent.
TEST_F(LifecycleTest, DestroyWaitsForTheFramesEndThenDisablesAndDestroysChildrenFirst) {
    struct LateTracer : Tracer {
        using Tracer::Tracer;
        void LateUpdate() override { Note("LateUpdate"); }
    };
    // Destroys its target during its Update (it is made first, so it updates first).
    struct Killer : Component {
        std::function<void()> kill;
        void Update() override {
            if (kill) std::exchange(kill, nullptr)();
        }
    };
    enum class From { OutsideAFrame, AnEarlierUpdate };
    struct Case {
        const char* what;
        From from;
        bool componentOnly;  // World::Destroy(Component*) on the parent's tracer
        std::vector<std::string> frame;  // the trace of the frame the destroy belongs to
    };
    const std::vector<std::string> wholeTree{"p.Update", "c.Update", "p.LateUpdate", "c.LateUpdate",
                                             "c.OnDisable", "c.OnDestroy", "p.OnDisable", "p.OnDestroy"};
    const std::vector<Case> cases{
        {"object, between frames", From::OutsideAFrame, false, wholeTree},
        {"object, from an earlier component's Update", From::AnEarlierUpdate, false, wholeTree},
        {"component, between frames", From::OutsideAFrame, true,
         {"p.Update", "c.Update", "p.LateUpdate", "c.LateUpdate", "p.OnDisable", "p.OnDestroy"}},
        {"component, from an earlier component's Update", From::AnEarlierUpdate, true,
         {"p.Update", "c.Update", "p.LateUpdate", "c.LateUpdate", "p.OnDisable", "p.OnDestroy"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestWorld fresh;
        World& w = fresh.world();
        auto* killer = w.CreateObject("killer")->AddComponent<Killer>();
        GameObject* parent = w.CreateObject("p");
        auto* parentTracer = parent->AddComponent<LateTracer>("p");
        GameObject* child = w.CreateObject("c", &parent->transform());
        child->AddComponent<LateTracer>("c");
        fresh.Frames(1);  // Start is behind them
        trace.clear();
        Ref<GameObject> parentRef(parent), childRef(child);
        Ref<Component> tracerRef(parentTracer);
        auto destroy = [&w, k, parent, parentTracer] {
            if (k.componentOnly)
                w.Destroy(parentTracer);
            else
                w.Destroy(parent);
        };
        if (k.from == From::OutsideAFrame) {
            destroy();
            EXPECT_TRUE(trace.empty()) << "nothing runs at the call";
            EXPECT_TRUE(parentRef && childRef && tracerRef) << "still there until the frame ends";
        } else {
            killer->kill = destroy;
        }
        fresh.Frames(1);
        EXPECT_EQ(trace, k.frame);
        EXPECT_EQ(bool(tracerRef), false);
        EXPECT_EQ(bool(parentRef), k.componentOnly);
        EXPECT_EQ(bool(childRef), k.componentOnly);
        trace.clear();
        fresh.Frames(1);
        const std::vector<std::string> after = k.componentOnly ? std::vector<std::string>{"c.Update", "c.LateUpdate"}
                                                               : std::vector<std::string>{};
        EXPECT_EQ(trace, after) << "what was destroyed takes no further part";
    }
}

TEST(RoutineTest, StopsWhenItsObjectIsDeactivatedButNotWhenTheComponentIsDisabled) {
    TestWorld tw;
    GameObject* o = tw.world().CreateObject("o");
    auto* w = o->AddComponent<Waiter>();
    RoutineHandle h = w->StartCoroutine(w->Forever());
    tw.Frames(3);
    EXPECT_EQ(w->steps, 3);
    w->SetEnabled(false);
    tw.Frames(2);
    EXPECT_EQ(w->steps, 5);  // disabling the component alone keeps its routines
    w->SetEnabled(true);
    o->SetActive(false);
    // Deactivation ends the routine for good rather than pausing it, so steps is still 5 after the
    // object comes back and three more frames pass.
    EXPECT_FALSE(w->IsRunning(h));
    o->SetActive(true);
    tw.Frames(3);
    EXPECT_EQ(w->steps, 5);
}

TEST(RoutineTest, DeactivatingAParentStopsRoutinesBelowIt) {
    TestWorld tw;
    GameObject* root = tw.world().CreateObject("root");
    auto* w = tw.world().CreateObject("child", &root->transform())->AddComponent<Waiter>();
    w->StartCoroutine(w->Scaled(1.0));
    root->SetActive(false);
    // Switching straight back on must not revive the routine. The 2 s step then runs well past its
    // 1 s wait, and steps stays 0.
    root->SetActive(true);
    tw.Step(2.0);
    EXPECT_EQ(w->steps, 0);
}

TEST(RoutineTest, TimeScaleZeroHoldsScaledWaitsButNotRealtimeOnes) {
    TestWorld tw;
    auto* scaled = tw.world().CreateObject("a")->AddComponent<Waiter>();
    auto* real = tw.world().CreateObject("b")->AddComponent<Waiter>();
    scaled->StartCoroutine(scaled->Scaled(0.5));
    real->StartCoroutine(real->Real(0.5));
    Time::SetTimeScale(0);
    tw.Step(1.0);
    EXPECT_EQ(scaled->steps, 0);
    EXPECT_EQ(real->steps, 1);
    Time::SetTimeScale(1);
    // No scaled time passed during the hold, so the whole 0.5 s wait was still left and ends just
    // now.
    tw.Step(0.5);
    EXPECT_EQ(scaled->steps, 1);
}

TEST(RoutineTest, WaitsLastAtLeastOneFrameAndResumeOnTheFrameTheyAreDue) {
    TestWorld tw;
    auto* w = tw.world().CreateObject("a")->AddComponent<Waiter>();
    // One frame is about 0.0167 s, short of 0.02 s, and two are about 0.0333 s, so the second
    // frame is the first on which the wait is over.
    w->StartCoroutine(w->Scaled(0.02));  // 0.02 s at 60 fps: two frames
    tw.Frames(1);
    EXPECT_EQ(w->steps, 0);
    tw.Frames(1);
    EXPECT_EQ(w->steps, 1);
    // Sixty additions of 1/60 may not sum to exactly 1.0, so this pins the due frame against
    // rounding: not the 59th and not the 61st.
    w->StartCoroutine(w->Scaled(1.0));  // sixty frames of 1/60 s exactly
    tw.Frames(59);
    EXPECT_EQ(w->steps, 1);
    tw.Frames(1);
    EXPECT_EQ(w->steps, 2);
    // Even a zero wait gives up control: steps doesn't change inside StartCoroutine, only on the
    // next frame.
    w->StartCoroutine(w->Scaled(0));
    EXPECT_EQ(w->steps, 2);
    tw.Frames(1);
    EXPECT_EQ(w->steps, 3);
}

// A routine started from Update that waits a frame resumes on the next frame, not later in
// the frame it was started in (the routine phase comes after Update).
class FrameNoter : public Component {
public:
    std::vector<uint64_t> frames;  // started, resumed
    bool started = false;
    Routine NoteNextFrame() {
        frames.push_back(Time::frameCount());
        co_await NextFrame();
        frames.push_back(Time::frameCount());
    }
    void Update() override {
        // Starts the routine once only; a new one each frame would add entries of its own and
        // spoil the count.
        if (started) return;
        started = true;
        StartCoroutine(NoteNextFrame());
    }
};

TEST(RoutineTest, ANextFrameWaitBegunInUpdateResumesOnTheFollowingFrame) {
    TestWorld tw;
    auto* n = tw.world().CreateObject("n")->AddComponent<FrameNoter>();
    tw.Frames(1);
    ASSERT_EQ(n->frames.size(), 1u) << "resumed in the frame it began";
    tw.Frames(1);
    ASSERT_EQ(n->frames.size(), 2u);
    EXPECT_EQ(n->frames[1], n->frames[0] + 1);
}

// Components switched on or off by another one during the Update pass: what comes later in
// creation order and is enabled by then updates this frame; what is switched off does not;
// one that turns itself off does not make the pass skip its neighbour.
class Switcher : public Component {
public:
    std::string tag;
    std::vector<Component*> enable, disable;
    bool offSelf = false;
    bool done = false;
    explicit Switcher(std::string t) : tag(std::move(t)) {}
    void Update() override {
        // Recorded before the done check, so every Update leaves an entry even when there is
        // nothing to switch.
        if (g_trace) g_trace->push_back(tag);
        if (done) return;
        // Set before the lists are applied, so each switch happens once and later frames show only
        // its effect.
        done = true;
        for (Component* c : enable) c->SetEnabled(true);
        for (Component* c : disable) c->SetEnabled(false);
        if (offSelf) SetEnabled(false);
    }
};

TEST_F(LifecycleTest, SwitchingComponentsDuringTheUpdatePassTakesEffectAtOnceInCreationOrder) {
    World& w = tw.world();
    auto* a = w.CreateObject("a")->AddComponent<Switcher>("a");
    auto* b = w.CreateObject("b")->AddComponent<Switcher>("b");
    auto* c = w.CreateObject("c")->AddComponent<Switcher>("c");
    auto* d = w.CreateObject("d")->AddComponent<Switcher>("d");
    auto* e = w.CreateObject("e")->AddComponent<Switcher>("e");
    tw.Frames(1);  // every one starts and updates once, switching nothing
    trace.clear();
    // The frame above set done on all five while their lists were empty; clearing it arms them for
    // the switches planned below.
    for (auto* s : {a, b, c, d, e}) s->done = false;
    c->enable = {a};   // earlier: already passed this frame
    c->disable = {d};  // later: skipped this frame
    b->offSelf = true; // c still updates after b leaves
    a->SetEnabled(false);
    tw.Frames(1);
    // Component a is off when the pass begins. b runs and turns itself off, c runs, enabling a too
    // late and disabling d in time, and e runs.
    EXPECT_EQ(trace, (std::vector<std::string>{"b", "c", "e"}));
    trace.clear();
    tw.Frames(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "c", "e"}));
    // Enabled in reverse, d before b, to show that the pass follows creation order and not the
    // order of enabling.
    d->SetEnabled(true);
    b->SetEnabled(true);
    trace.clear();
    tw.Frames(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST(RoutineTest, AwaitingARoutineRunsItToItsEnd) {
    TestWorld tw;
    auto* w = tw.world().CreateObject("a")->AddComponent<Waiter>();
    w->StartCoroutine(w->Outer());
    // Half of Inner's 0.1 s wait. The next step brings the total to 0.15 s, by which time Inner
    // has added 10 and Outer 100.
    tw.Step(0.05);
    EXPECT_EQ(w->steps, 0);
    tw.Step(0.1);
    EXPECT_EQ(w->steps, 110);
}

// Routines whose waits end on the same frame resume in start order whatever they wait on (clock
// waits sleep in a queue by wake time, the others are tested each frame); one stopped by an
// earlier one in the same pass does not resume; a sleeping routine's frame is destroyed (its
// locals' destructors run) when its component is destroyed, and others sleep on undisturbed.
class OrderNoter : public Component {
public:
    std::vector<std::string>* out = nullptr;
    bool flag = false;
    RoutineHandle victim;
    // A local whose destructor reports when the routine's frame goes away, whether the routine ran
    // to its end or was stopped while asleep.
    struct Guard {
        std::vector<std::string>* out;
        std::string tag;
        ~Guard() {
            if (out) out->push_back(tag + " ends");
        }
    };
    Routine Clock(std::string tag, double first, double second) {
        Guard g{out, tag};
        co_await Wait(first);
        // A second wait, so that routines started together can reach the same due frame by
        // different splits, such as 0.2 + 0.3 and 0.1 + 0.4.
        co_await Wait(second);
        out->push_back(tag);
    }
    Routine Real(std::string tag, double s) {
        co_await WaitRealtime(s);
        out->push_back(tag);
    }
    Routine Until(std::string tag) {
        co_await WaitUntil([this] { return flag; });
        out->push_back(tag);
    }
    Routine Frames(std::string tag, int n) {
        for (int i = 0; i < n; ++i) co_await NextFrame();
        out->push_back(tag);
    }
    Routine Stopper(std::string tag, double s) {
        co_await Wait(s);
        out->push_back(tag);
        // The victim is due on this same frame but was started later, so it is stopped just before
        // its turn.
        StopCoroutine(victim);
        flag = true;  // the Until routine started later sees it in this same pass
    }
};

TEST(RoutineTest, WaitsOfEveryKindThatEndTogetherResumeInStartOrder) {
    TestWorld tw;
    std::vector<std::string> out;
    auto* a = tw.world().CreateObject("a")->AddComponent<OrderNoter>();
    auto* b = tw.world().CreateObject("b")->AddComponent<OrderNoter>();
    a->out = b->out = &out;
    // All due on frame 30 (0.5 s at 1/60 s), started out of wake order.
    a->StartCoroutine(a->Clock("clock 0.2+0.3", 0.2, 0.3));
    b->StartCoroutine(b->Frames("30 frames", 30));
    a->StartCoroutine(a->Stopper("stopper", 0.5));
    // Filled in after the stopper was started, which is early enough because the stopper reads it
    // only after 0.5 s. The victim belongs to b, so a stops a routine of another component.
    a->victim = b->StartCoroutine(b->Clock("victim", 0.5, 0));
    a->StartCoroutine(a->Until("until"));
    b->StartCoroutine(b->Real("realtime 0.5", 0.5));
    a->StartCoroutine(a->Clock("clock 0.1+0.4", 0.1, 0.4));
    auto* c = tw.world().CreateObject("c")->AddComponent<OrderNoter>();
    c->out = &out;
    c->StartCoroutine(c->Clock("long sleeper", 100, 0));
    tw.Frames(29);
    EXPECT_TRUE(out.empty());
    tw.Frames(1);
    // The victim never logs its plain tag, only the end of its guard, and that comes after all the
    // routines that resumed in this pass.
    EXPECT_EQ(out, (std::vector<std::string>{"clock 0.2+0.3", "clock 0.2+0.3 ends", "30 frames", "stopper",
                                             "until", "realtime 0.5", "clock 0.1+0.4",
                                             "clock 0.1+0.4 ends", "victim ends"}));
    out.clear();
    // The sleeper has about 99 s left, so its guard can only report because destroying the owner
    // destroys the sleeping routine.
    tw.world().Destroy(&c->gameObject());
    tw.Frames(1);
    EXPECT_EQ(out, (std::vector<std::string>{"long sleeper ends"}));
    EXPECT_EQ(tw.world().scheduler().RunningCount(), 0u);
}

// Many components with sleeping routines die in one frame, and the survivors still wake on time.
TEST(RoutineTest, DestroyingManyOwnersOfSleepingRoutinesLeavesTheOthersOnTime) {
    TestWorld tw;
    std::vector<Waiter*> all;
    for (int i = 0; i < 300; ++i) {
        auto* w = tw.world().CreateObject("w")->AddComponent<Waiter>();
        // Waits of 1.0, 1.5 and 2.0 s in turn, so the survivors wake in three groups at different
        // times.
        w->StartCoroutine(w->Scaled(1.0 + (i % 3) * 0.5));
        all.push_back(w);
    }
    // Removes the even indexes: 150 of 300 routines, spread over all three wake times instead of
    // taken from one end.
    for (int i = 0; i < 300; i += 2) tw.world().Destroy(&all[size_t(i)]->gameObject());
    tw.Frames(1);
    EXPECT_EQ(tw.world().scheduler().RunningCount(), 150u);
    tw.Frames(59);  // 1 s
    int woke = 0;
    for (int i = 1; i < 300; i += 2) woke += all[size_t(i)]->steps;
    // These are 3, 9, 15 and so on up to 297: (297 - 3) / 6 + 1 = 50.
    EXPECT_EQ(woke, 50);  // i % 3 == 0 among the odd ones
    tw.Frames(60);        // 2 s
    // steps keeps its value, so the sum starts again from zero and counts everyone who has woken
    // so far, 50 from each group.
    woke = 0;
    for (int i = 1; i < 300; i += 2) woke += all[size_t(i)]->steps;
    EXPECT_EQ(woke, 150);
    EXPECT_EQ(tw.world().scheduler().RunningCount(), 0u);
}

TEST(RoutineTest, DelayedCallsRunWhileInactiveAndAreDroppedWithTheirComponent) {
    TestWorld tw;
    GameObject* o = tw.world().CreateObject("o");
    auto* w = o->AddComponent<Waiter>();
    w->Invoke(0.5, [w] { w->steps++; });
    o->SetActive(false);
    // Unlike a routine, a delayed call outlives deactivation: it fires at 0.5 s with the object
    // still inactive.
    tw.Step(0.6);
    EXPECT_EQ(w->steps, 1);
    int fired = 0;
    w->Invoke(0.5, [&] { fired++; });
    tw.world().Destroy(o);
    tw.Step(1.0);
    EXPECT_EQ(fired, 0);
    // Calls that already ran or were cancelled do not hide a pending one from destruction.
    auto* v = tw.world().CreateObject("v")->AddComponent<Waiter>();
    v->Invoke(0.1, [v] { v->steps++; });
    v->Invoke(0.1, [&] { fired++; });
    // Drops both calls queued above. Only the one added after it may run, so steps ends at 1 and
    // fired stays 0.
    v->CancelInvoke();
    v->Invoke(0.1, [v] { v->steps++; });
    tw.Step(0.2);
    EXPECT_EQ(v->steps, 1);
    v->Invoke(0.5, [&] { fired++; });
    tw.world().Destroy(&v->gameObject());
    tw.Step(1.0);
    EXPECT_EQ(fired, 0);
}

TEST(RefTest, AReferenceToADestroyedObjectReadsAsNoneEvenWhenItsSlotIsReused) {
    TestWorld tw;
    GameObject* a = tw.world().CreateObject("a");
    auto* comp = a->AddComponent<Waiter>();
    Ref<GameObject> ra(a);
    // Holds the component separately, since it has to go dead along with its object.
    Ref<Waiter> rc(comp);
    tw.world().Destroy(a);
    tw.Frames(1);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rc);
    EXPECT_EQ(rc.get(), nullptr);
    // New objects take the freed slots; the old references still read as none.
    for (int i = 0; i < 4; ++i) tw.world().CreateObject("b")->AddComponent<Waiter>();
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rc);
}

TEST(RefTest, DelayedDestroyHappensAfterItsDelay) {
    TestWorld tw;
    Ref<GameObject> r(tw.world().CreateObject("a"));
    tw.world().Destroy(r.get(), 0.5);
    // Stops at 0.45 s, short of the 0.5 s delay; the next step reaches 0.55 s, past it.
    tw.Step(0.45);
    EXPECT_TRUE(r);
    tw.Step(0.1);
    EXPECT_FALSE(r);
}

// A component that keeps a single instance across scene loads: the first one to wake stays, and
// later ones remove their own object.
class Keeper : public Component {
public:
    static Ref<Keeper> instance;
    void Awake() override {
        // A reference to a destroyed keeper reads as none, so a new one can take over after the
        // old one has gone.
        if (instance && instance.get() != this) {
            world().Destroy(&gameObject());
            // Destroy is deferred and this object still exists, so without the return the
            // duplicate would replace the instance and mark itself as a survivor.
            return;
        }
        instance = this;
        world().DontDestroyOnLoad(&gameObject());
    }
};
Ref<Keeper> Keeper::instance;

TEST(SceneTest, LoadDestroysEverythingButTheSurvivorsAndDuplicatesRemoveThemselves) {
    TestWorld tw;
    World& w = tw.world();
    // The static reference outlives any one world, so it is cleared before the scene creates its
    // first keeper.
    Keeper::instance = nullptr;
    w.RegisterScene(0, "MainMenu", [](World& w) {
        auto* k = w.CreateObject("keeper");
        k->AddComponent<Keeper>();
        // Attached to the surviving keeper, so it has to outlast the scene change too, although it
        // was never marked itself.
        w.CreateObject("child", &k->transform());
        w.CreateObject("menuThing");
    });
    w.RegisterScene(1, "Level", [](World& w) { w.CreateObject("levelThing"); });
    w.LoadSceneNow(0);
    Ref<GameObject> menuThing(w.Find("menuThing"));
    Ref<Keeper> keeper = Keeper::instance;
    w.LoadScene(1);
    EXPECT_EQ(w.activeSceneName(), "MainMenu");  // at the frame boundary only
    tw.Frames(1);
    EXPECT_EQ(w.activeSceneName(), "Level");
    EXPECT_FALSE(menuThing);
    EXPECT_TRUE(keeper);
    EXPECT_NE(w.Find("child"), nullptr);
    EXPECT_NE(w.Find("levelThing"), nullptr);
    w.LoadScene(0);
    // Reloading the menu builds a second keeper, which destroys itself in Awake. That removal is
    // deferred, so a second frame gives it time to finish.
    tw.Frames(2);
    EXPECT_EQ(w.FindObjectsOfType<Keeper>().size(), 1u);
    EXPECT_EQ(Keeper::instance, keeper);
    EXPECT_EQ(w.Find("levelThing"), nullptr);
}

TEST(SceneTest, HeldBackgroundLoadStaysAtNinetyPercentUntilAllowed) {
    TestWorld tw;
    World& w = tw.world();
    w.RegisterScene(0, "MainMenu", [](World& w) { w.CreateObject("menu"); });
    w.RegisterScene(1, "Level", [](World& w) { w.CreateObject("level"); });
    w.LoadSceneNow(0);
    auto load = w.LoadSceneAsync(1);
    // Set before any frame runs, so the load has no chance to activate the scene first.
    load->allowSceneActivation = false;
    tw.Step(2.0);
    EXPECT_FLOAT_EQ(load->progress, 0.9f);
    // Two simulated seconds pass and the load still isn't done: it waits for permission, not for
    // more time.
    EXPECT_FALSE(load->isDone);
    EXPECT_EQ(w.activeSceneName(), "MainMenu");
    load->allowSceneActivation = true;
    tw.Frames(1);
    EXPECT_FALSE(load->isDone);  // completes on a following frame
    tw.Frames(1);
    EXPECT_TRUE(load->isDone);
    EXPECT_EQ(w.activeSceneName(), "Level");
    EXPECT_NE(w.Find("level"), nullptr);
}

TEST(IdTest, TheSamePlayHandsOutTheSameIds) {
    std::vector<int> first, second;
    // Each round builds its own world and destroys it before the next, so equal lists mean that
    // numbering starts again with every world.
    for (auto* ids : {&first, &second}) {
        TestWorld tw;
        for (int i = 0; i < 5; ++i) {
            GameObject* o = tw.world().CreateObject("o");
            ids->push_back(o->GetInstanceID());
            ids->push_back(o->AddComponent<Waiter>()->GetInstanceID());
        }
    }
    EXPECT_EQ(first, second);
    // A set drops repeats, so equal sizes mean that no id was handed out twice, not even between
    // an object and a component.
    EXPECT_EQ(std::set<int>(first.begin(), first.end()).size(), first.size());
}

TEST(TimeTest, FrameStepIsCappedAndFixedStepsFollowScaledTime) {
    TestWorld tw;
    class Counter : public Component {
    public:
        int fixed = 0;
        void FixedUpdate() override { fixed++; }
    };
    auto* c = tw.world().CreateObject("c")->AddComponent<Counter>();
    tw.Frames(1, 5.0);  // a stall
    EXPECT_FLOAT_EQ(tw.world().time().deltaTime, 0.1f);
    // Taken as a baseline, because the stalled frame has already run fixed steps of its own.
    int afterStall = c->fixed;
    Time::SetTimeScale(1.5f);
    tw.Frames(1, 0.1);
    // 0.1 s * 1.5 = 0.15 s, and 0.15 / 0.02 = 7.5, so half a step is left over and doesn't run.
    EXPECT_EQ(c->fixed - afterStall, 7);  // 0.15 s of scaled time: seven whole 0.02 s steps
    Time::SetTimeScale(0);
    // Ten frames at scale 0 add no scaled time, so the half step left over is never completed.
    tw.Frames(10, 0.1);
    EXPECT_EQ(c->fixed - afterStall, 7);
}

}  // namespace
}  // namespace kemora
