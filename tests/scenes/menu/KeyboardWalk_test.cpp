// The game without a pointer: from the menu into level 0, an answer chosen and back home, with
// keys only (Tab and arrows move the focus ring, Enter or Space presses, Escape pauses), and the
// same with a game controller's buttons as the window maps them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/platform/Window.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "game/personal/Setting.h"
#include "game/story/GameManager.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "tests/support/TestWorld.h"

#include <SDL.h>

namespace kemora {
namespace {

struct Keys {
    Key next, other, press, back;  // the focus moves by next, then by other, in turns
};

class KeyboardWalk : public ::testing::TestWithParam<Keys> {
protected:
    void TearDown() override { Setting::instance = nullptr; }

    // Moves the focus until it is on a widget whose object's name matches (at most
    // `tries` presses); false when no press gets there.
    bool FocusOn(TestWorld& tw, const Keys& k, const std::function<bool(const std::string&)>& match, int tries = 60) {
        for (int i = 0; i < tries; ++i) {
            Selectable* f = tw.events().focused();
            if (f && f->focusRing() && match(f->gameObject().name)) return true;
            tw.PressKey((i / 4) % 2 ? k.other : k.next);  // a few one way, then a few the other
        }
        Selectable* f = tw.events().focused();
        return f && match(f->gameObject().name);
    }
};

TEST_P(KeyboardWalk, MenuToAnAnswerInLevelZeroAndBackHome) {
    const Keys k = GetParam();
    TestWorld tw;
    Options options;
    RegisterScenes(tw.world(), options);
    tw.world().LoadSceneNow(kMenuScene);
    tw.Step(1.5);

    ASSERT_TRUE(FocusOn(tw, k, [](const std::string& n) { return n == "Play"; })) << "Play is reachable";
    tw.PressKey(k.press);
    tw.Step(6.0);
    ASSERT_EQ(tw.world().activeSceneName(), kLevelSceneName);

    // Wait for the question and its answers to take clicks; then an answer by keys.
    bool asked = false;
    for (int i = 0; i < 240 && !asked; ++i) {
        tw.Step(0.5);
        asked = GameManager::instance && GameManager::instance->canClick();
    }
    ASSERT_TRUE(asked) << "the question of level 0 came";
    tw.ClearLog();
    ASSERT_TRUE(FocusOn(tw, k, [](const std::string& n) { return n.rfind("Answer ", 0) == 0; }));
    tw.PressKey(k.press);
    tw.Step(1.0);
    EXPECT_TRUE(tw.Logged("Correct") || tw.Logged("Wrong")) << "the answer was judged";

    tw.PressKey(k.back);  // pause
    tw.Frames(2);
    ASSERT_TRUE(FocusOn(tw, k, [](const std::string& n) { return n == "BackHomeButton"; }));
    tw.PressKey(k.press);
    tw.Step(1.0);
    EXPECT_EQ(tw.world().activeSceneName(), "MainMenu");
}

// Keys as typed, and as the window turns a pad's buttons into keys.
INSTANTIATE_TEST_SUITE_P(Devices, KeyboardWalk,
                         ::testing::Values(Keys{Key::Tab, Key::Tab, Key::Return, Key::Escape},
                                           Keys{Key::Down, Key::Left, Key::Space, Key::Escape},
                                           Keys{Window::PadKey(SDL_CONTROLLER_BUTTON_DPAD_DOWN),
                                                Window::PadKey(SDL_CONTROLLER_BUTTON_DPAD_LEFT),
                                                Window::PadKey(SDL_CONTROLLER_BUTTON_A),
                                                Window::PadKey(SDL_CONTROLLER_BUTTON_START)}),
                         [](const ::testing::TestParamInfo<Keys>& info) {
                             return std::string(info.index == 0 ? "Tab" : info.index == 1 ? "Arrows" : "Pad");
                         });

}  // namespace
}  // namespace kemora
