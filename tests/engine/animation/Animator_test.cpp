// The animation controller on a small rig: removal and reinstall of the controller, cross-fade
// blending, the root-motion switch, parameter transitions and the IK pass order.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Animator.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// A rig with every human bone as a chain under the root (positions are enough for the tests).
Animator* MakeRig(World& w, GameObject*& root) {
    root = w.CreateObject("rig");
    auto* a = root->AddComponent<Animator>();
    for (int i = 0; i < kHumanBoneCount; ++i) {
        GameObject* b = w.CreateObject(std::string(BoneName(HumanBone(i))), &root->transform());
        b->transform().localPosition = {0, 1.0f + 0.1f * float(i), 0};
        a->skeleton.bones[i] = b;
    }
    a->skeleton.CaptureRest();
    return a;
}

// A clip holding the spine at a fixed angle about x.
std::shared_ptr<AnimationClip> Hold(const std::string& name, float degrees, float rootSpeed = 0) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->length = 1;
    c->rootSpeed = rootSpeed;
    c->keys = {{0, {{HumanBone::Spine, {degrees, 0, 0}}}, {}}};
    return c;
}

std::shared_ptr<AnimatorController> Controller() {
    auto c = std::make_shared<AnimatorController>();
    c->states = {"idie", "bent", "walk"};
    c->defaultState = "idie";
    c->clips["idie"] = Hold("idie", 0);
    c->clips["bent"] = Hold("bent", 60);
    c->clips["walk"] = Hold("walk", 0, 2.0f);
    return c;
}

float SpineDegrees(const Animator& a) {
    return glm::degrees(glm::angle(a.skeleton.Get(HumanBone::Spine)->localRotation));
}

TEST(AnimatorTest, ARemovedControllerStaysRemovedUntilInstalledAgain) {
    TestWorld tw;
    GameObject* root;
    Animator* a = MakeRig(tw.world(), root);
    auto ctl = Controller();
    a->runtimeAnimatorController = ctl;
    a->Play("bent");
    tw.Frames(2);
    EXPECT_NEAR(SpineDegrees(*a), 60, 0.01);

    a->runtimeAnimatorController = nullptr;
    a->Play("idie");  // a timeline or question pose asking for a state changes nothing
    tw.Step(1.0);
    EXPECT_EQ(a->runtimeAnimatorController, nullptr);
    EXPECT_EQ(a->currentState(), "bent");
    EXPECT_NEAR(SpineDegrees(*a), 60, 0.01) << "without a controller the last pose holds";

    a->runtimeAnimatorController = ctl;
    a->Play("idie");
    tw.Frames(1);
    EXPECT_NEAR(SpineDegrees(*a), 0, 0.01);
}

TEST(AnimatorTest, CrossFadeBlendsFromThePreviousStateOverTheFade) {
    TestWorld tw;
    GameObject* root;
    Animator* a = MakeRig(tw.world(), root);
    a->runtimeAnimatorController = Controller();
    a->Play("idie");
    tw.Frames(1);
    a->Play("bent", 0.5f);
    tw.Step(0.25, 0.05);
    EXPECT_NEAR(SpineDegrees(*a), 30, 1.0);
    tw.Step(0.3, 0.05);
    EXPECT_NEAR(SpineDegrees(*a), 60, 0.01);
}

TEST(AnimatorTest, RootMotionMovesTheCharacterOnlyWhenSwitchedOn) {
    for (bool on : {false, true}) {
        TestWorld tw;
        GameObject* root;
        Animator* a = MakeRig(tw.world(), root);
        a->runtimeAnimatorController = Controller();
        a->applyRootMotion = on;
        a->Play("walk");
        tw.Step(1.0, 0.05);
        EXPECT_NEAR(root->transform().position().z, on ? 2.0f : 0.0f, 0.11f) << "root motion " << on;
        EXPECT_NEAR(root->transform().position().x, 0.0f, 1e-4);
    }
}

TEST(AnimatorTest, TransitionsFollowBoolParameters) {
    TestWorld tw;
    GameObject* root;
    Animator* a = MakeRig(tw.world(), root);
    auto ctl = Controller();
    ctl->transitions = {{"", "bent", {{"IsJump", true}}, 0.0f}, {"bent", "idie", {{"IsJump", false}}, 0.0f}};
    a->runtimeAnimatorController = ctl;
    tw.Frames(1);
    EXPECT_EQ(a->currentState(), "idie");
    a->SetBool("IsJump", true);
    tw.Frames(1);
    EXPECT_EQ(a->currentState(), "bent");
    a->SetBool("IsJump", false);
    tw.Frames(1);
    EXPECT_EQ(a->currentState(), "idie");
}

// Records the order of the animation and IK passes as seen by a component on the rig.
class IkProbe : public Component {
public:
    float spineAtIk = -1;
    int calls = 0;
    void OnAnimatorIK(int layer) override {
        EXPECT_EQ(layer, 0);
        ++calls;
        spineAtIk = SpineDegrees(*GetComponent<Animator>());
    }
};

TEST(AnimatorTest, TheIkPassRunsAfterTheFramesPoseEveryFrameWhileAControllerIsInstalled) {
    TestWorld tw;
    GameObject* root;
    Animator* a = MakeRig(tw.world(), root);
    auto* probe = root->AddComponent<IkProbe>();
    a->runtimeAnimatorController = Controller();
    a->Play("bent");
    tw.Frames(3);
    EXPECT_EQ(probe->calls, 3);
    EXPECT_NEAR(probe->spineAtIk, 60, 0.01);
    a->runtimeAnimatorController = nullptr;
    tw.Frames(2);
    EXPECT_EQ(probe->calls, 3);
}

}  // namespace
}  // namespace kemora

namespace kemora {
namespace {

// Sitting as a posture: "sit" gets there, "seat" and "chat" are held in it, "rise" leaves it.
std::shared_ptr<AnimatorController> Seating() {
    auto c = Controller();
    for (const char* s : {"sit", "seat", "chat", "rise"}) c->states.push_back(s);
    c->clips["sit"] = Hold("sit", 30);
    c->clips["seat"] = Hold("seat", 45);
    c->clips["chat"] = Hold("chat", 50);
    c->clips["rise"] = Hold("rise", 20);
    for (const char* s : {"sit", "seat", "chat"}) c->posture[s] = "seated";
    c->bridges = {{{"", "seated"}, "sit"}, {{"seated", ""}, "rise"}};
    return c;
}

TEST(AnimatorTest, LeavingOrReachingAPosturePlaysItsBridgeFirstThenTheAskedState) {
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        const char* bridge;  // "" when the asked state plays at once
    } cases[] = {
        {"standing up from a seat", "seat", "walk", "rise"},
        {"standing up from talking seated", "chat", "idie", "rise"},
        {"sitting down into a held seat", "idie", "seat", "sit"},
        {"the bridge asked for itself", "idie", "sit", ""},
        {"staying seated", "seat", "chat", ""},
        {"staying on foot", "walk", "bent", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld tw;
        GameObject* root;
        Animator* a = MakeRig(tw.world(), root);
        a->runtimeAnimatorController = Seating();
        a->Play(c.from);
        tw.Frames(20, 0.1);  // there, through its own bridge if it has one
        ASSERT_EQ(a->currentState(), c.from);
        a->Play(c.to, 0.1f);
        tw.Frames(1);
        if (*c.bridge) {
            EXPECT_EQ(a->currentState(), c.bridge);
            EXPECT_EQ(a->queuedState(), c.to);
            tw.Frames(20, 0.1);  // past the bridge's one second
        }
        EXPECT_EQ(a->currentState(), c.to);
        EXPECT_EQ(a->queuedState(), "");
    }
}

TEST(AnimatorTest, AStateAskedDuringTheBridgeFollowsItAndABridgeLeavesNoPop) {
    TestWorld tw;
    GameObject* root;
    Animator* a = MakeRig(tw.world(), root);
    a->runtimeAnimatorController = Seating();
    a->Play("seat");
    tw.Frames(20, 0.1);
    a->Play("idie", 0.1f);
    tw.Frames(2, 0.1);
    // Another standing state while standing up: the rise finishes, then that state.
    a->Play("bent", 0.1f);
    EXPECT_EQ(a->currentState(), "rise");
    EXPECT_EQ(a->queuedState(), "bent");
    // From the seat to the end the spine never jumps more than a fade's step in a frame.
    float last = SpineDegrees(*a), biggest = 0;
    for (int i = 0; i < 40; ++i) {
        tw.Frames(1, 1.0 / 30.0);
        float now = SpineDegrees(*a);
        biggest = std::max(biggest, std::abs(now - last));
        last = now;
    }
    EXPECT_EQ(a->currentState(), "bent");
    EXPECT_NEAR(last, 60, 0.01);
    EXPECT_LT(biggest, 25.0f);
}

}  // namespace
}  // namespace kemora
