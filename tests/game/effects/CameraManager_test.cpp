// The camera shake: bounded jitter in x and y only, and an exact return to the start, also
// when shakes overlap; the story's shake signal reaches the live holder.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "game/effects/CameraManager.h"
#include "game/story/Services.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

TEST(CameraManagerTest, ShakeStaysWithinMagnitudeAndEndsExactlyAtTheStart) {
    TestWorld tw;
    GameObject* holder = tw.world().CreateObject("CameraHolder");
    holder->transform().localPosition = {1.25f, 0.5f, 10};
    holder->AddComponent<Camera>();
    auto* cm = holder->AddComponent<CameraManager>();
    ASSERT_EQ(CameraManager::instance.get(), cm);
    const glm::vec3 start = holder->transform().localPosition;
    EXPECT_EQ(cm->originalPos, start);

    Services::ShakeCamera(0.2f, 0.2f);
    bool moved = false;
    for (int i = 0; i < 20; ++i) {
        glm::vec3 p = holder->transform().localPosition;
        EXPECT_LE(std::abs(p.x - start.x), 0.2f + 1e-6f);
        EXPECT_LE(std::abs(p.y - start.y), 0.2f + 1e-6f);
        EXPECT_EQ(p.z, start.z);
        moved |= p != start;
        tw.Frames(1);
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(holder->transform().localPosition, start);

    // Overlapping shakes each restore the start; the last one to end leaves it there.
    cm->Shake(0.2f, 0.2f);
    tw.Frames(5);
    cm->Shake(0.3f, 0.5f);
    tw.Step(0.5);
    EXPECT_EQ(holder->transform().localPosition, start);
}

TEST(CameraManagerTest, TheFirstLiveHolderRegistersAndANewSceneTakesOver) {
    TestWorld tw;
    GameObject* a = tw.world().CreateObject("a");
    auto* first = a->AddComponent<CameraManager>();
    GameObject* b = tw.world().CreateObject("b");
    b->AddComponent<CameraManager>();
    EXPECT_EQ(CameraManager::instance.get(), first);
    tw.world().Destroy(a);
    tw.Frames(1);
    GameObject* c = tw.world().CreateObject("c");
    auto* third = c->AddComponent<CameraManager>();
    EXPECT_EQ(CameraManager::instance.get(), third);
}

}  // namespace
}  // namespace kemora
