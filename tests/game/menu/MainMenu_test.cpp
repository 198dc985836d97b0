// The main menu on the real menu and level scenes: the level gate, the loading routine's
// timing, replay, the screenshot key and the persistent singletons across menu loads.
#include "game/menu/MainMenu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/DataDir.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Selectable.h"
#include "game/progress/MainSetup.h"
#include "game/sound/SoundManager.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Loads the real menu scene for each test, stores progress for a girl, presses the menu's buttons
// through its methods and follows the result into the level scene. Progress lives in Prefs under
// keys that end in the girl's number, so it can be set after the menu is up and is read when play
// is pressed. Loading takes about 4 s of simulated time, which is why tests step 5 s before they
// ask for the active scene. The menu object belongs to its scene and is replaced on a reload,
// while the setup and sound objects persist.
class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterScenes(tw.world(), options);
        tw.world().LoadSceneNow(kMenuScene);
        tw.Frames(2);
        // A fatal failure in SetUp keeps the test body from running, so menu() can dereference the
        // instance without checking it.
        ASSERT_TRUE(MainMenu::instance);
    }
    MainMenu& menu() { return *MainMenu::instance; }
    void StoreProgress(int girlType, int level, int hearts) {
        Prefs::SetInt("GIRL_TYPE", girlType);
        Prefs::SetInt("LEVEL_" + std::to_string(girlType), level);
        Prefs::SetInt("HEAD_SUM_" + std::to_string(girlType), hearts);
    }
    static bool Active(const Ref<GameObject>& o) { return o && o->activeSelf(); }

    // Declared before tw and therefore destroyed after it, so the options outlive the world whose
    // scenes were registered with them.
    Options options;
    TestWorld tw;
};

struct GateCase {
    int level, hearts;
    bool loads, finishPanel, okText, falseText;
};

TEST_F(MainMenuTest, PlayFollowsTheLevelGate) {
    // Below level 33 play loads at once. At 33 the hearts decide: 999 shows the failure text,
    // while 1000 opens the finish panel and loads as well. At 34 the level is not entered, and the
    // hearts choose between the two texts.
    const GateCase cases[] = {
        {32, 0, true, false, false, false},
        {33, 999, false, true, false, true},
        {33, 1000, true, true, false, false},
        {34, 1250, false, true, true, false},
        {34, 999, false, true, false, true},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE("L=" + std::to_string(c.level) + " H=" + std::to_string(c.hearts));
        // The row before may have left the level scene active or a panel open, so each row starts
        // from a fresh menu.
        tw.world().LoadSceneNow(kMenuScene);
        tw.Frames(2);
        StoreProgress(2, c.level, c.hearts);
        menu().OnPlay();
        EXPECT_EQ(Active(menu().panelFinist), c.finishPanel);
        EXPECT_EQ(Active(menu().loadingPanel), c.loads);
        // The texts are compared only where the finish panel stays up without loading; for level
        // 33 with 1000 hearts they are not looked at.
        if (c.finishPanel && !c.loads) {
            EXPECT_EQ(Active(menu().okTxt), c.okText);
            EXPECT_EQ(Active(menu().falseTxt), c.falseText);
        }
        // Longer than a full load, so the rows that must not load are seen to stay in the menu and
        // not merely to be slow.
        tw.Step(5.0);
        EXPECT_EQ(tw.world().activeSceneIndex(), c.loads ? kLevelScene : kMenuScene);
    }
}

TEST_F(MainMenuTest, ShowEndingEntersTheLevelPastTheGate) {
    StoreProgress(1, 34, 1250);
    menu().OnPlay();
    // Makes sure that the gate really held; otherwise the level could have been reached by OnPlay
    // and not by ShowEnding.
    ASSERT_TRUE(Active(menu().okTxt));
    menu().ShowEnding();
    tw.Step(5.0);
    EXPECT_EQ(tw.world().activeSceneIndex(), kLevelScene);
}

// The engine's background load reaches 0.9 within a few frames, so the bar alone sets the
// pace: 0.5 s, 1.8 s to 0.9, 0.2 s to 1.0, then the 1.5 s pause.
TEST_F(MainMenuTest, LoadingScreenTakesFourSecondsAndTheBarMovesHalfAUnitPerSecond) {
    StoreProgress(1, 3, 10);
    const double start = tw.world().time().time;
    menu().OnPlay();
    Ref<Slider> bar = menu().loadingSlider;
    Ref<GameObject> fx = menu().fxLoad;
    // After the 0.5 s wait, one second at half a unit per second brings the bar to 0.5; the 0.8 s
    // that follow bring it to 0.9.
    tw.Step(0.5 + 1.0);
    EXPECT_NEAR(bar->value(), 0.5f, 0.02f);
    tw.Step(0.8);
    EXPECT_NEAR(bar->value(), 0.9f, 0.02f);
    EXPECT_FALSE(fx->activeSelf());
    // 0.3 s is more than the 0.2 s needed for the last tenth, but well inside the closing pause,
    // so the menu is still the active scene below.
    tw.Step(0.3);
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
    EXPECT_TRUE(fx->activeSelf());
    EXPECT_EQ(tw.world().activeSceneIndex(), kMenuScene);
    while (tw.world().activeSceneIndex() == kMenuScene && tw.world().time().time - start < 10) tw.Frames(1);
    const double took = tw.world().time().time - start;
    EXPECT_EQ(tw.world().activeSceneIndex(), kLevelScene);
    // The lower bound is the sum 0.5 + 1.8 + 0.2 + 1.5; the upper one leaves 0.2 s for frame
    // rounding and the scene change.
    EXPECT_GE(took, 4.0);
    EXPECT_LT(took, 4.2);
}

TEST_F(MainMenuTest, ReplayResetsOnlyTheSelectedGirl) {
    for (int g = 1; g <= 3; ++g) {
        // Values differ per girl, 12 and 200 for the second, so a reset or copy under the wrong
        // number would show.
        StoreProgress(g, 10 + g, 100 * g);
        Prefs::SetInt("GAME_PLAY_" + std::to_string(g), 1);
        Prefs::SetString("G" + std::to_string(g) + "_NAME", "Tên " + std::to_string(g));
    }
    Prefs::SetInt("GIRL_TYPE", 2);
    menu().RePlayAGame();
    EXPECT_EQ(Prefs::GetInt("LEVEL_2"), 0);
    EXPECT_EQ(Prefs::GetInt("HEAD_SUM_2"), 0);
    EXPECT_EQ(Prefs::GetInt("LEVEL_1"), 11);
    EXPECT_EQ(Prefs::GetInt("HEAD_SUM_1"), 100);
    EXPECT_EQ(Prefs::GetInt("LEVEL_3"), 13);
    EXPECT_EQ(Prefs::GetInt("HEAD_SUM_3"), 300);
    // The loop includes the girl that was reset: her mini-game flag and her name survive a replay
    // too.
    for (int g = 1; g <= 3; ++g) {
        EXPECT_EQ(Prefs::GetInt("GAME_PLAY_" + std::to_string(g)), 1);
        EXPECT_EQ(Prefs::GetString("G" + std::to_string(g) + "_NAME"), "Tên " + std::to_string(g));
    }
    tw.Step(5.0);
    EXPECT_EQ(tw.world().activeSceneIndex(), kLevelScene);
}

TEST_F(MainMenuTest, ScreenshotsGoBesideTheDataFolderNamedByTheSecond) {
    namespace fs = std::filesystem;
    std::tm local{};
    // std::tm counts years from 1900 and months from 0. With tm_isdst at -1, mktime settles
    // daylight saving itself, so the expected local time holds in any time zone.
    local.tm_year = 2025 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 31;
    local.tm_hour = 17;
    local.tm_min = 45;
    local.tm_sec = 2;
    local.tm_isdst = -1;
    std::time_t t = std::mktime(&local);
    // A data folder inside the test's own folder, so the screenshots land in it too.
    DataDir::Override(tw.dataDir() + "/data");
    // The parent of the data folder is used, so Screenshots becomes its neighbour and not a folder
    // inside it.
    const fs::path expected = fs::path(DataDir::Path()).parent_path() / "Screenshots" / "screenshot_20250131_174502.png";
    EXPECT_EQ(MainMenu::ScreenshotPath(t), expected.string());
    EXPECT_EQ(MainMenu::ScreenshotPath(t), MainMenu::ScreenshotPath(t));  // same second, same file

    tw.PressKey(Key::C);
    // The key press uses the current time, which the test cannot know, so the message is matched
    // only up to the start of the file name.
    ASSERT_TRUE(tw.LoggedContaining("Đã chụp màn hình tại: " + expected.parent_path().string() + "/screenshot_"));
    EXPECT_TRUE(fs::is_directory(expected.parent_path()));
    EXPECT_EQ(expected.parent_path().parent_path(), fs::path(tw.dataDir()));
}

TEST_F(MainMenuTest, MenuLoadedAgainKeepsOnePersistentSingletonEach) {
    Ref<MainSetup> setup = MainSetup::instance;
    Ref<SoundManager> sound = SoundManager::instance;
    Ref<MainMenu> first = MainMenu::instance;
    ASSERT_TRUE(setup && sound);
    menu().OnPlay();
    tw.Step(5.0);
    ASSERT_EQ(tw.world().activeSceneIndex(), kLevelScene);
    // The Ref turns false once its object has gone with the menu scene; setup and sound, taken at
    // the same moment, must still hold.
    EXPECT_FALSE(first);
    tw.world().LoadScene(kMenuScene);
    tw.Frames(3);
    ASSERT_EQ(tw.world().activeSceneIndex(), kMenuScene);
    // The menu scene was loaded a second time, so a count of 1 shows that no second copy stayed
    // beside the persistent one.
    EXPECT_EQ(tw.world().FindObjectsOfType<MainSetup>(true).size(), 1u);
    EXPECT_EQ(tw.world().FindObjectsOfType<SoundManager>(true).size(), 1u);
    EXPECT_EQ(MainSetup::instance.get(), setup.get());
    EXPECT_EQ(SoundManager::instance.get(), sound.get());
    EXPECT_TRUE(MainMenu::instance);
    EXPECT_NE(MainMenu::instance.get(), first.get());
}

}  // namespace
}  // namespace kemora
