// The platform flag holder keeps the first instance across scene loads.
#include <gtest/gtest.h>

#include "game/progress/MainSetup.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Registers a menu scene that builds a flag holder on every load, then loads it twice to check
// that the first holder stays the only one.
TEST(MainSetupTest, FirstHolderSurvivesLoadsAndLaterCopiesRemoveThemselves) {
    TestWorld tw;
    // The static pointer may carry over from another test, and a leftover would count as first.
    MainSetup::instance = nullptr;
    EXPECT_FALSE(MainSetup::IsPhoneBuild());
    tw.world().RegisterScene(0, "MainMenu", [](World& w) {
        w.CreateObject("MainSetup")->AddComponent<MainSetup>()->isMobile = true;
    });
    tw.world().LoadSceneNow(0);
    Ref<MainSetup> first = MainSetup::instance;
    EXPECT_TRUE(MainSetup::IsPhoneBuild());
    tw.world().LoadScene(0);
    tw.Frames(2);
    EXPECT_EQ(MainSetup::instance, first);
    EXPECT_EQ(tw.world().FindObjectsOfType<MainSetup>().size(), 1u);
}

}  // namespace
}  // namespace kemora
