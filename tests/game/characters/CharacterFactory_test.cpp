// Every character of the story builds from its content file into the rig the story expects:
// named after its actor, a controller with the story's states, the head bone's first child is
// the head object, hair pieces that hide on their own, and a body skinned to the bones.
#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/core/Prefs.h"
#include "engine/render/MeshRenderer.h"
#include "game/characters/CharacterDesc.h"
#include "game/characters/CharacterFactory.h"
#include "game/story/Player.h"
#include "game/story/PlayerIk.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Builds characters through the factory and checks the objects, components and meshes that come
// back. The references held by Player are the way in: the tests compare its animator, IK, head and
// body with what the skeleton and GetComponent find, then change the look through Player's own
// methods. OnsLoaded has to be called after a change of the AVATAR_SHOW preference for the look to
// follow. The skinning test works on the matrices directly, with no controller to pose the bones.
TEST(CharacterFactoryTest, EveryCharacterBuildsIntoTheStoryRig) {
    TestWorld tw;
    for (const std::string& file : AllCharacterFiles()) {
        SCOPED_TRACE(file);
        GameObject* c = BuildCharacterFromFile(tw.world(), file, file, nullptr);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->name, file);
        auto* anim = c->GetComponent<Animator>();
        ASSERT_NE(anim, nullptr);
        ASSERT_NE(anim->runtimeAnimatorController, nullptr);
        for (const char* s : {"idie", "Sad Idle", "TucGian", "talk", "walk", "sit", "wave", "laugh", "sad", "run",
                              "jump", "fall", "die", "celebrate"}) {
            EXPECT_TRUE(anim->runtimeAnimatorController->HasState(s)) << s;
            EXPECT_NE(anim->runtimeAnimatorController->ClipFor(s), nullptr) << s;
        }
        EXPECT_TRUE(anim->skeleton.complete());
        auto* player = c->GetComponent<Player>();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->amin.get(), anim);
        EXPECT_EQ(player->playerIk.get(), c->GetComponent<PlayerIk>());
        Transform* headBone = anim->skeleton.Get(HumanBone::Head);
        // Asserted, because the next line takes child 0 and needs it to exist.
        ASSERT_GE(headBone->childCount(), 1);
        EXPECT_EQ(&headBone->GetChild(0)->gameObject(), player->head.get());
        ASSERT_TRUE(player->hair && player->hair1 && player->hair2);
        // The photo look scales the head to zero, so hair below the head would vanish with that
        // scale instead of through its own active flag.
        EXPECT_FALSE(player->hair->transform().IsChildOf(&player->head->transform()));
        auto* body = player->meshBody.get();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->bones.size(), size_t(kHumanBoneCount));
        EXPECT_FALSE(body->mesh->positions.empty());
        for (auto& bi : body->mesh->boneIndices) ASSERT_LT(bi.x, kHumanBoneCount);
    }
    EXPECT_FALSE(tw.LoggedContaining("CHAR:")) << "every content file was found and read";
}

TEST(CharacterFactoryTest, TheGirlActorWearsTheChosenGirlsOwnLook) {
    EXPECT_EQ(CharacterFileFor("girl", GirlType::dreamy), "AnNhien");
    EXPECT_EQ(CharacterFileFor("girl", GirlType::humorousPersonality), "DiemMy");
    EXPECT_EQ(CharacterFileFor("girl", GirlType::mature), "TuyetNhi");
    // Only "girl" is resolved by type; here the actor's name is the file name and the type makes
    // no difference.
    EXPECT_EQ(CharacterFileFor("FatWoman", GirlType::mature), "FatWoman");
    CharacterDesc a = LoadCharacterDesc("AnNhien"), b = LoadCharacterDesc("DiemMy"), c = LoadCharacterDesc("TuyetNhi");
    EXPECT_NE(a.hairStyle, b.hairStyle);
    EXPECT_NE(b.hairStyle, c.hairStyle);
    EXPECT_NE(a.topColour, c.topColour);
}

TEST(CharacterFactoryTest, AtRestTheSkinLeavesTheBodyWhereItWasBuilt) {
    TestWorld tw;
    GameObject* c = BuildCharacter(tw.world(), "man", GirlType::dreamy, nullptr);
    c->transform().localPosition = {3, 0, -1};
    c->GetComponent<Animator>()->runtimeAnimatorController = nullptr;  // hold the rest pose
    auto* body = c->GetComponent<Player>()->meshBody.get();
    std::vector<glm::mat4> skin;
    body->SkinMatrices(skin);
    const MeshData& m = *body->mesh;
    for (size_t i = 0; i < m.positions.size(); i += 97) {
        // At rest each bone should only add the root's offset, so a vertex built at (0, 1, 0)
        // lands at (3, 1, -1). That is why the first bone alone is enough here and the weights are
        // left out.
        glm::vec3 p = glm::vec3(skin[m.boneIndices[i].x] * glm::vec4(m.positions[i], 1));
        EXPECT_NEAR(glm::distance(p, m.positions[i] + glm::vec3(3, 0, -1)), 0.0f, 1e-4f);
    }
}

TEST(CharacterFactoryTest, HidingTheHairForPhotosKeepsTheBodyAndTheWeddingLookSwapsTheBody) {
    TestWorld tw;
    GameObject* c = BuildCharacter(tw.world(), "man", GirlType::dreamy, nullptr);
    auto* p = c->GetComponent<Player>();
    Prefs::SetInt("AVATAR_SHOW", 1);
    p->OnsLoaded();
    EXPECT_EQ(p->head->transform().localScale, glm::vec3(0.0f));
    // The negated OR needs all three pieces to be off; a single active one fails it.
    EXPECT_FALSE(p->hair->activeSelf() || p->hair1->activeSelf() || p->hair2->activeSelf());
    EXPECT_TRUE(p->meshBody->gameObject().activeInHierarchy());
    Prefs::SetInt("AVATAR_SHOW", 0);
    p->OnsLoaded();
    EXPECT_EQ(p->head->transform().localScale, glm::vec3(1.0f));
    EXPECT_TRUE(p->hair->activeSelf() && p->hair1->activeSelf() && p->hair2->activeSelf());

    // Holding this reference keeps the old mesh alive, so the address compared at the end cannot
    // belong to a new mesh made in its place.
    auto before = p->meshBody->mesh;
    ASSERT_TRUE(p->HasAlternativeLook());
    EXPECT_EQ(p->meshBodyDreamy, nullptr) << "the wedding body is made when first worn";
    p->OnCuoi();
    ASSERT_NE(p->meshBodyDreamy, nullptr);
    EXPECT_EQ(p->meshBody->mesh, p->meshBodyDreamy);
    EXPECT_NE(p->meshBody->mesh, before);
}

}  // namespace
}  // namespace kemora
