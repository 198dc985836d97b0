// The emoji pulse and the sky sprite's gate on the sky's opacity.
#include <gtest/gtest.h>

#include "engine/render/MeshRenderer.h"
#include "game/effects/EmojiEffect.h"
#include "game/effects/SkyEffct.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

TEST(EmojiEffectTest, DefaultsSwingBetweenAboutPointNineOneAndOnePointZeroNine) {
    TestWorld tw;
    GameObject* e = tw.world().CreateObject("emoji");
    auto* fx = e->AddComponent<EmojiEffect>();
    fx->target = e;
    // Both start outside the expected swing, so the first sample replaces them.
    float lo = 10, hi = 0;
    tw.Frames(60);  // settle into the swing
    for (int i = 0; i < 600; ++i) {
        tw.Frames(1);
        lo = std::min(lo, e->transform().localScale.x);
        hi = std::max(hi, e->transform().localScale.x);
    }
    EXPECT_NEAR(lo, 0.91f, 0.005f);
    EXPECT_NEAR(hi, 1.09f, 0.005f);
}

TEST(SkyEffctTest, HalfTransparentSkyKeepsTheSpriteHiddenAtItsStart) {
    TestWorld tw;
    GameObject* sky = tw.world().CreateObject("sky");
    auto* src = sky->AddComponent<SpriteRenderer>();
    // Created inactive so that the sprite has its colour and the effect its source before it is
    // first enabled.
    GameObject* star = tw.world().CreateObject("star", nullptr, false);
    star->transform().localPosition = {2, 3, 0};
    auto* sr = star->AddComponent<SpriteRenderer>();
    sr->color = {0.9f, 0.8f, 0.2f, 1};
    star->AddComponent<SkyEffct>()->source = src;
    star->SetActive(true);

    src->color.a = 0.5f;
    tw.Step(0.4);
    // Compared exactly: while the sky is half transparent the star must not drift at all, and its
    // alpha must be zero rather than merely small.
    EXPECT_EQ(star->transform().localPosition, glm::vec3(2, 3, 0));
    EXPECT_EQ(sr->color.a, 0.0f);

    src->color.a = 1.0f;
    tw.Step(0.4);
    glm::vec3 off = star->transform().localPosition - glm::vec3(2, 3, 0);
    // With an opaque sky the star sits 0.1 from its start, measured in x and y. The direction is
    // left open, so only the length is checked.
    EXPECT_NEAR(glm::length(glm::vec2(off)), 0.1f, 1e-4f);
    EXPECT_GE(sr->color.a, 0.0f);
    EXPECT_LE(sr->color.a, 1.0f);
    // The fade may change alpha only; the red set above has to survive it.
    EXPECT_EQ(sr->color.r, 0.9f);
}

}  // namespace
}  // namespace kemora
