// Characters acting a scene: the mouth follows the characters a line types (open on vowels,
// Vietnamese ones with their marks too, shut on pauses, still when typing stops), a walk turns
// the body into the travel at a stride matched to the speed, and heads and eyes turn to whoever
// speaks.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/Animator.h"
#include "game/characters/CharacterFace.h"
#include "game/characters/CharacterFactory.h"
#include "game/characters/Locomotion.h"
#include "game/characters/LookAtSpeaker.h"
#include "game/characters/StoryClips.h"
#include "game/story/GameManager.h"
#include "game/story/Player.h"
#include "game/story/PlayerIk.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

TEST(ActingTest, TheMouthOpensOnVowelsOfEveryMarkAndShutsOnPausesAndLipSounds) {
    struct Case {
        char32_t c;
        float opening;
    } cases[] = {
        {U'a', 1.0f}, {U'O', 1.0f}, {U'ă', 1.0f}, {U'â', 1.0f}, {U'ờ', 1.0f}, {U'Ợ', 1.0f}, {U'á', 1.0f},
        {U'ơ', 1.0f}, {U'ê', 0.7f}, {U'ế', 0.7f}, {U'ệ', 0.7f}, {U'é', 0.7f}, {U'i', 0.5f}, {U'ị', 0.5f},
        {U'ư', 0.5f}, {U'ữ', 0.5f}, {U'ú', 0.5f}, {U'y', 0.5f}, {U'ỹ', 0.5f}, {U'ý', 0.5f}, {U't', 0.2f},
        {U'đ', 0.2f}, {U'Đ', 0.2f}, {U'n', 0.2f}, {U'm', 0.0f}, {U'b', 0.0f}, {U'P', 0.0f}, {U' ', 0.0f},
        {U'.', 0.0f}, {U',', 0.0f}, {U'!', 0.0f}, {U'?', 0.0f}, {U'…', 0.0f}, {U'—', 0.0f}, {U'\'', 0.0f},
        {U'«', 0.0f}, {U'¿', 0.0f}, {U'“', 0.0f}, {U'。', 0.0f}, {U'\u00A0', 0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(MouthOpening(c.c), c.opening) << "U+" << std::hex << unsigned(c.c);
}

TEST(ActingTest, TheSpeakersMouthFollowsTheTypedCharactersAndStopsWithTheTyping) {
    TestWorld tw;
    auto* gm = tw.world().CreateObject("GameManager")->AddComponent<GameManager>();
    GameObject* girl = BuildCharacter(tw.world(), "girl", GirlType::dreamy, nullptr);
    tw.Frames(2);
    auto* face = girl->GetComponent<Player>()->head->GetComponent<CharacterFace>();
    ASSERT_NE(face, nullptr);
    face->blinking = false;
    const int mouth = static_cast<int>(FaceMorph::MouthOpen);
    // "Mưa à." typed a character every few frames, as the bubble does.
    gm->girlIsTalking = true;
    const std::u32string line = U"Mưa à.";
    std::vector<float> after;
    for (char32_t c : line) {
        gm->girlTyped = c;
        tw.Frames(4);
        after.push_back(face->weights()[mouth]);
    }
    EXPECT_EQ(after[0], 0.0f) << "M: lips together";
    EXPECT_EQ(after[1], 0.5f) << "ư";
    EXPECT_EQ(after[2], 1.0f) << "a";
    EXPECT_EQ(after[3], 0.0f) << "the space between words";
    EXPECT_EQ(after[4], 1.0f) << "à";
    EXPECT_EQ(after[5], 0.0f) << "the full stop";
    // Typing stops mid-word with the mouth open: it shuts at once and stays shut.
    gm->girlTyped = U'a';
    tw.Frames(4);
    ASSERT_EQ(face->weights()[mouth], 1.0f);
    gm->girlIsTalking = false;
    tw.Frames(1);
    EXPECT_EQ(face->weights()[mouth], 0.0f);
    tw.Frames(30);
    EXPECT_EQ(face->weights()[mouth], 0.0f);
    // The man's typing does not move her lips.
    gm->manIsTalking = true;
    gm->manTyped = U'a';
    tw.Frames(4);
    EXPECT_EQ(face->weights()[mouth], 0.0f);
}

// Moves a character along +x (to its right as it faces the camera) at `speed` for `seconds`.
void Carry(TestWorld& tw, GameObject* c, float speed, float seconds) {
    const double dt = 1.0 / 60.0;
    for (int i = 0; i < int(seconds * 60); ++i) {
        c->transform().localPosition.x += speed * float(dt);
        tw.Frames(1, dt);
    }
}

TEST(ActingTest, AWalkTurnsTheBodyIntoTheTravelWithAStrideForTheSpeedAndBackWhenItStops) {
    struct Case {
        const char* state;
        float speed;
    } cases[] = {{"walk", 0.6f}, {"walk", 1.2f}, {"run", 2.5f}, {"umbrella walk", 0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " at " + std::to_string(c.speed));
        TestWorld tw;
        GameObject* man = BuildCharacter(tw.world(), "man", GirlType::dreamy, nullptr);
        auto* anim = man->GetComponent<Animator>();
        auto* loco = man->GetComponent<Locomotion>();
        ASSERT_NE(loco, nullptr);
        Transform* hips = anim->skeleton.Get(HumanBone::Hips);
        anim->Play(c.state);
        tw.Frames(2);
        Carry(tw, man, c.speed, 1.5f);
        // The hips face the way the character goes (+x), the root still faces the camera.
        glm::vec3 f = hips->forward();
        f.y = 0;
        EXPECT_GT(glm::dot(glm::normalize(f), glm::vec3(1, 0, 0)), 0.95f);
        EXPECT_NEAR(glm::dot(man->transform().forward(), glm::vec3(0, 0, 1)), 1.0f, 1e-4f);
        // The clip plays where the planted foot keeps still: the foot's ground speed per leg
        // length times the rate is the travel speed.
        const Skeleton& s = anim->skeleton;
        const float leg = glm::length(s.restPosition[BoneIndex(HumanBone::LeftLowerLeg)]) +
                          glm::length(s.restPosition[BoneIndex(HumanBone::LeftFoot)]);
        const float footSpeed = StoryClip(c.state)->footSpeed;
        ASSERT_GT(footSpeed, 0.0f);
        EXPECT_NEAR(anim->speed * footSpeed * leg, c.speed, c.speed * 0.02f);
        // Standing still again, the body comes back round and the clip plays at its own pace.
        anim->Play("idie");
        tw.Frames(90);
        f = hips->forward();
        EXPECT_GT(glm::dot(glm::normalize(glm::vec3(f.x, 0, f.z)), glm::vec3(0, 0, 1)), 0.99f);
        EXPECT_EQ(anim->speed, 1.0f);
    }
}

TEST(ActingTest, ARunnerCarriedByItsOwnClipKeepsItsPaceAndFacing) {
    TestWorld tw;
    GameObject* man = BuildCharacter(tw.world(), "man", GirlType::dreamy, nullptr);
    auto* anim = man->GetComponent<Animator>();
    anim->applyRootMotion = true;
    anim->Play("run");
    tw.Frames(60);
    EXPECT_GT(man->transform().position().z, 2.0f) << "the clip carries it forward";
    EXPECT_EQ(anim->speed, 1.0f);
    EXPECT_EQ(man->GetComponent<Locomotion>()->yaw(), 0.0f);
}

// Two characters a metre apart, each with a line (a bubble object shown while it speaks).
struct Pair {
    TestWorld tw;
    GameObject* man;
    GameObject* girl;
    GameObject* manLine;
    GameObject* girlLine;
    LookAtSpeaker* manLook;
    LookAtSpeaker* girlLook;
    Pair() {
        man = BuildCharacter(tw.world(), "man", GirlType::dreamy, nullptr);
        girl = BuildCharacter(tw.world(), "girl", GirlType::dreamy, nullptr);
        man->transform().localPosition = {-0.6f, 0, 0};
        girl->transform().localPosition = {0.6f, 0, 0};
        auto cast = std::make_shared<LookAtSpeaker::Cast>();
        manLine = tw.world().CreateObject("say man", &man->transform(), false);
        girlLine = tw.world().CreateObject("say girl", &girl->transform(), false);
        manLook = Look(man, manLine, cast);
        girlLook = Look(girl, girlLine, cast);
        tw.Frames(2);
    }
    static LookAtSpeaker* Look(GameObject* c, GameObject* line, const std::shared_ptr<LookAtSpeaker::Cast>& cast) {
        auto* l = c->AddComponent<LookAtSpeaker>();
        l->animator = c->GetComponent<Animator>();
        l->lines.push_back(line);
        l->cast = cast;
        cast->push_back(l);
        return l;
    }
    // How squarely a character's face points at the other's face (1: straight at it).
    static float Facing(GameObject* from, GameObject* to) {
        Transform* head = from->GetComponent<Animator>()->skeleton.Get(HumanBone::Head);
        const glm::vec3 d = to->GetComponent<LookAtSpeaker>()->FacePoint() - head->position();
        return glm::dot(head->forward(), glm::normalize(d));
    }
};

TEST(ActingTest, ListenersTurnToTheSpeakerAndTheSpeakerToTheOneItTalksWith) {
    Pair p;
    const float manBefore = Pair::Facing(p.man, p.girl), girlBefore = Pair::Facing(p.girl, p.man);
    p.manLine->SetActive(true);
    p.tw.Frames(60);
    EXPECT_EQ(p.girlLook->lookingAt(), p.manLook) << "she listens to him";
    EXPECT_EQ(p.manLook->lookingAt(), p.girlLook) << "he talks to her, the only one near";
    EXPECT_GT(Pair::Facing(p.girl, p.man), girlBefore + 0.2f);
    EXPECT_GT(Pair::Facing(p.man, p.girl), manBefore + 0.2f);
    // The eyes go the rest of the way: hers to her right where he stands, his to his left.
    auto eyes = [](GameObject* c, FaceMorph m) {
        return c->GetComponent<Player>()->head->GetComponent<CharacterFace>()->weights()[static_cast<int>(m)];
    };
    EXPECT_GT(eyes(p.girl, FaceMorph::LookRight), 0.0f);
    EXPECT_EQ(eyes(p.girl, FaceMorph::LookLeft), 0.0f);
    EXPECT_GT(eyes(p.man, FaceMorph::LookLeft), 0.0f);
    EXPECT_EQ(eyes(p.man, FaceMorph::LookRight), 0.0f);
    // She answers while his line still shows: both attend to the newest line.
    p.girlLine->SetActive(true);
    p.tw.Frames(30);
    EXPECT_EQ(p.manLook->lookingAt(), p.girlLook);
    EXPECT_EQ(p.girlLook->lookingAt(), p.manLook);
    // The talk ends: after a moment both look ahead again, easing back.
    p.manLine->SetActive(false);
    p.girlLine->SetActive(false);
    p.tw.Frames(30);
    EXPECT_GT(p.girlLook->weight(), 0.0f) << "the gaze lingers";
    p.tw.Frames(150);
    EXPECT_EQ(p.girlLook->lookingAt(), nullptr);
    EXPECT_EQ(p.girlLook->weight(), 0.0f);
    EXPECT_NEAR(Pair::Facing(p.girl, p.man), girlBefore, 0.02f);
    EXPECT_EQ(eyes(p.girl, FaceMorph::LookRight), 0.0f) << "and the eyes with them";
}

TEST(ActingTest, AHeadGoalTheStorySetsWinsOverTheSpeakersAndAFarSpeakerIsNotHeard) {
    Pair p;
    GameObject* lamp = p.tw.world().CreateObject("lamp");
    lamp->transform().localPosition = {0.6f, 3.0f, -2.0f};
    auto* ik = p.girl->GetComponent<Player>()->playerIk.get();
    ASSERT_NE(ik, nullptr);
    ik->SetHeadIK(true, lamp);
    p.manLine->SetActive(true);
    p.tw.Frames(60);
    EXPECT_EQ(p.girl->GetComponent<Animator>()->lookAtPosition(), lamp->transform().position());
    ik->SetHeadIK(false, nullptr);
    p.manLine->SetActive(false);
    // Ten metres away he is in another conversation.
    p.man->transform().localPosition = {-10.0f, 0, 0};
    p.tw.Frames(200);
    p.manLine->SetActive(true);
    p.tw.Frames(60);
    EXPECT_EQ(p.girlLook->lookingAt(), nullptr);
    EXPECT_EQ(p.manLook->lookingAt(), nullptr) << "no one near to talk to";
}

}  // namespace
}  // namespace kemora
