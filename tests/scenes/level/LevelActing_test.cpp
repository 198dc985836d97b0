// The first level acted as a player sees it: the man walks in turned toward where he goes at a
// stride matched to his speed, and while each of them speaks the other one looks at the speaker
// and the speaker's mouth moves with the typed line, shutting when the typing stops.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "engine/animation/Animator.h"
#include "engine/core/Prefs.h"
#include "game/characters/CharacterFace.h"
#include "game/characters/Locomotion.h"
#include "game/characters/LookAtSpeaker.h"
#include "game/dialogue/ReadingSettings.h"
#include "game/progress/KemoraData.h"
#include "game/story/GameManager.h"
#include "game/story/Player.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct ModeScope {
    explicit ModeScope(ReadingMode m) { ReadingSettings::Force(m); }
    ~ModeScope() { ReadingSettings::Force(std::nullopt); }
};

GameObject* Actor(World& w, const char* name) {
    for (LookAtSpeaker* l : w.FindObjectsOfType<LookAtSpeaker>())
        if (l->gameObject().name == name) return &l->gameObject();
    return nullptr;
}

TEST(LevelActingTest, TheFirstLevelsPairWalkTurnedLookAtTheSpeakerAndTalkWithTheirLines) {
    ModeScope mode(ReadingMode::Fast);
    TestWorld tw;
    Options options;
    Prefs::SetInt("GIRL_TYPE", 1);
    KemoraData::SetLevel(0);
    RegisterScenes(tw.world(), options);
    tw.world().LoadSceneNow(kLevelScene);
    tw.Frames(2, kFrame);
    World& w = tw.world();
    GameObject* man = Actor(w, "man");
    GameObject* girl = Actor(w, "girl");
    ASSERT_TRUE(man && girl);
    GameManager* gm = GameManager::instance.get();
    ASSERT_NE(gm, nullptr);
    auto step = [&](const std::function<bool()>& until, double limit) {
        const double start = w.time().time;
        while (!until() && w.time().time - start < limit) w.Step(kFrame);
        return until();
    };
    auto* manAnim = man->GetComponent<Animator>();
    auto* loco = man->GetComponent<Locomotion>();
    ASSERT_NE(loco, nullptr);
    // He comes in from the left holding the umbrella up: his body turns to his way (+x).
    ASSERT_TRUE(step([&] { return manAnim->currentState() == "umbrella walk" && loco->speed() > 0.5f; }, 10));
    tw.Frames(40, kFrame);
    const glm::vec3 hips = manAnim->skeleton.Get(HumanBone::Hips)->forward();
    EXPECT_GT(glm::dot(glm::normalize(glm::vec3(hips.x, 0, hips.z)), glm::vec3(1, 0, 0)), 0.9f);
    EXPECT_NE(manAnim->speed, 1.0f) << "the stride is matched to his speed";

    // His first line: she looks at him; his mouth opens and shuts with the typing.
    auto* manFace = man->GetComponent<Player>()->head->GetComponent<CharacterFace>();
    auto* girlLook = girl->GetComponent<LookAtSpeaker>();
    ASSERT_TRUE(step([&] { return gm->manIsTalking; }, 20));
    const int mouth = static_cast<int>(FaceMorph::MouthOpen);
    bool open = false, shut = false;
    while (gm->manIsTalking && w.time().time < 60) {
        w.Step(kFrame);
        if (gm->manIsTalking) {
            open = open || manFace->weights()[mouth] == 1.0f;
            shut = shut || manFace->weights()[mouth] == 0.0f;
        }
    }
    EXPECT_TRUE(open) << "wide on the vowels";
    EXPECT_TRUE(shut) << "closed between words";
    EXPECT_EQ(girlLook->lookingAt(), man->GetComponent<LookAtSpeaker>());
    w.Step(kFrame);
    EXPECT_EQ(manFace->weights()[mouth], 0.0f) << "the typing has stopped";

    // Her answer: he looks at her, and her mouth is the one that moves.
    auto* girlFace = girl->GetComponent<Player>()->head->GetComponent<CharacterFace>();
    ASSERT_TRUE(step([&] { return gm->girlIsTalking; }, 20));
    bool hers = false;
    while (gm->girlIsTalking && w.time().time < 80) {
        w.Step(kFrame);
        hers = hers || girlFace->weights()[mouth] > 0.0f;
        EXPECT_EQ(manFace->weights()[mouth], 0.0f);
    }
    EXPECT_TRUE(hers);
    EXPECT_EQ(man->GetComponent<LookAtSpeaker>()->lookingAt(), girlLook);
}

}  // namespace
}  // namespace kemora
