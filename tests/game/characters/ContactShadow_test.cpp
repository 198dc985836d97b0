// Actors and grounded props cast a soft shadow on the stage's ground, read through the null
// renderer's draw list: it lies just under the feet on the ground's front face (in front of it,
// so the level's straight-on camera sees it), follows a walk and a jump, fades with height, and
// is darker under a day's light than under a night's.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/World.h"
#include "engine/platform/NullRenderer.h"
#include "engine/platform/TextRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/ContactShadow.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SceneLighting.h"
#include "engine/draw/SceneRenderer.h"
#include "game/characters/CharacterFactory.h"
#include "game/characters/Props.h"
#include "game/characters/StageSets.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

class ContactShadowTest : public ::testing::Test {
protected:
    ContactShadowTest() {
        GameObject* cam = world().CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->transform().localPosition = {0, 1, -10};  // the level's view: straight along +z
        cam->AddComponent<Camera>();
        stage_ = world().CreateObject("Stage");
        EXPECT_TRUE(BuildStageSet(stage_->transform(), "bus_stop"));
    }
    World& world() { return tw_.world(); }
    // This frame's shadow draws.
    std::vector<MeshDraw> Shadows() {
        tw_.Frames(1);
        std::vector<MeshDraw> out;
        for (const MeshDraw& d : renderer_.frame().meshes)
            if (d.mesh != 0 && d.mesh == scene_.shadowMesh()) out.push_back(d);
        return out;
    }
    // The nearest z of the stage's ground (its front face).
    float GroundFrontZ() {
        float z = 1e9f;
        for (Transform* t : stage_->transform().children())
            for (Transform* c : t->children())
                if (c->gameObject().name == "Ground")
                    for (const glm::vec3& p : c->gameObject().GetComponent<MeshRenderer>()->mesh->positions)
                        z = std::min(z, p.z);
        return z;
    }

    TestWorld tw_;
    NullRenderer renderer_;
    std::unique_ptr<TextRenderer> text_ = TextRenderer::Create(renderer_);
    SceneRenderer scene_{tw_.world(), renderer_, text_.get()};
    GameObject* stage_ = nullptr;
};

TEST_F(ContactShadowTest, AnActorsShadowLiesUnderItsFeetAndFollowsAMove) {
    GameObject* man = BuildCharacter(world(), "man", GirlType::dreamy, &stage_->transform());
    const float front = GroundFrontZ();
    ASSERT_LT(front, 0.0f);
    for (glm::vec3 at : {glm::vec3(-1.5f, 0, 0.2f), glm::vec3(0.4f, 0, 0.0f), glm::vec3(3.25f, 0, 0.5f)}) {
        SCOPED_TRACE(at.x);
        man->transform().localPosition = at;
        std::vector<MeshDraw> s = Shadows();
        ASSERT_EQ(s.size(), 1u);
        const glm::vec3 place(s[0].model[3]);
        EXPECT_NEAR(place.x, at.x, 1e-4f);
        // Its top edge at the ground line just under the feet; it hangs below it.
        EXPECT_LE(place.y, 0.0f);
        EXPECT_GT(place.y, -0.1f);
        EXPECT_GT(s[0].model[1][1], 0.05f);
        // In front of the ground's face (else the ground would hide it) and unlit, see-through.
        EXPECT_LT(place.z, front);
        EXPECT_TRUE(s[0].material.unlit);
        EXPECT_GT(s[0].material.baseColor.a, 0.3f);
        EXPECT_LT(s[0].material.baseColor.a, 1.0f);
        EXPECT_GT(s[0].model[0][0], 0.3f);  // about as wide as the feet apart and more
    }
}

TEST_F(ContactShadowTest, ItFadesAndShrinksAsTheActorRisesAndIsGoneHighUp) {
    GameObject* man = BuildCharacter(world(), "man", GirlType::dreamy, &stage_->transform());
    man->transform().localPosition = {1.0f, 0, 0};
    const float ground = Shadows().at(0).material.baseColor.a;
    float last = ground, lastWidth = 1e9f;
    for (float up : {0.3f, 0.8f, 1.3f}) {
        SCOPED_TRACE(up);
        man->transform().localPosition = {1.0f, up, 0};
        std::vector<MeshDraw> s = Shadows();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_LT(s[0].material.baseColor.a, last);
        EXPECT_LT(s[0].model[0][0], lastWidth);
        EXPECT_NEAR(s[0].model[3].y, Shadows().at(0).model[3].y, 1e-5f);  // stays on the ground
        last = s[0].material.baseColor.a;
        lastWidth = s[0].model[0][0];
    }
    man->transform().localPosition = {1.0f, 2.0f, 0};
    EXPECT_TRUE(Shadows().empty());
    // Moving the whole stage (out of sight under the runner) takes the shadow with it.
    man->transform().localPosition = {1.0f, 0, 0};
    stage_->transform().localPosition = {0, -40.0f, 0};
    std::vector<MeshDraw> s = Shadows();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_LT(s[0].model[3].y, -39.0f);
}

TEST_F(ContactShadowTest, DarkerUnderADaysLightThanUnderANights) {
    GameObject* man = BuildCharacter(world(), "man", GirlType::dreamy, &stage_->transform());
    man->transform().localPosition = {0.0f, 0, 0};
    // The set's own light (its place's time of day), given each time in turn.
    SceneLighting* lighting = nullptr;
    for (Transform* t : stage_->transform().children())
        if (!lighting) lighting = t->gameObject().GetComponent<SceneLighting>();
    ASSERT_NE(lighting, nullptr);
    lighting->light = StageLightFor("day");
    const float day = Shadows().at(0).material.baseColor.a;
    lighting->light = StageLightFor("night");
    const MeshDraw night = Shadows().at(0);
    EXPECT_GT(day, night.material.baseColor.a + 0.03f);
    EXPECT_GT(night.material.baseColor.a, 0.2f);  // still there at night
    // Tinted by the night's blue ambient.
    EXPECT_GT(night.material.baseColor.b, night.material.baseColor.r);
}

TEST_F(ContactShadowTest, GroundedPropsCastOneAsWideAsThemselvesSkyThingsNone) {
    struct Case {
        const char* kind;
        float y;
        bool shadow;
    };
    const Case cases[] = {{"bench", 0, true}, {"motorbike", 0, true}, {"cup", 0, true},
                          {"cup", 0.75f, false},  // on a table: too high for the ground's shadow
                          {"moon", 3.0f, false},  {"star", 2.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " at " + std::to_string(c.y));
        GameObject* o = world().CreateObject(c.kind, &stage_->transform());
        o->transform().localPosition = {2.0f, c.y, 1.0f};
        ASSERT_TRUE(BuildProp(*o, c.kind));
        std::vector<MeshDraw> s = Shadows();
        ASSERT_EQ(s.size(), c.shadow ? 1u : 0u);
        if (c.shadow) {
            EXPECT_NEAR(s[0].model[3].x, 2.0f, 1e-4f);
            float half = 0;
            for (const glm::vec3& p : PropMesh(c.kind)->positions) half = std::max(half, std::abs(p.x));
            EXPECT_GE(s[0].model[0][0], std::min(half, 1.2f));
        }
        world().Destroy(o);
        tw_.Frames(1);
    }
}

}  // namespace
}  // namespace kemora
