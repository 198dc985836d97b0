// The event pump under a real window: SDL events become this frame's FrameEvents (touch scaled to
// window pixels, synthetic mouse-from-touch dropped, keys mapped, text and IME composition).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/platform/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "scenes/ui/Widgets.h"
#include "tests/support/TestWorld.h"

// Last: Xlib's macros (None, Bool...) would clash with the engine's names.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace kemora {
namespace {

// Drives a real window by pushing hand-made SDL events, pumping, and reading the FrameEvents that
// result, which last until the next pump replaces them. Each test opens its own window, so no
// state passes between tests, and each is skipped when DISPLAY is unset. A pump right after
// opening clears start-up events, so that later counts cover just what the test pushed. The
// Backspace test follows the events further: it feeds every pumped frame into a test world's
// input, steps that world and compares the text of the focused field.
TEST(Window, PumpTurnsSdlEventsIntoFrameEvents) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    auto window = Window::Create({.hidden = true});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowWidth(), 1280);
    EXPECT_EQ(window->windowHeight(), 720);
    window->PumpEvents();  // drop the window's own start-up events

    // SDL_PushEvent copies the event, so one variable serves for all of them. SDL_Event is a
    // union, and resetting it before each reuse keeps a previous event's bytes from showing up as
    // fields of the next.
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    // Finger positions are fractions of the window: 0.5 of 1280 gives the 640 checked below, and
    // 0.25 of 720 gives 180.
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    e.tfinger.fingerId = 7;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;  // what SDL would synthesise from that touch
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = 1;
    SDL_PushEvent(&e);
    e = {};
    // With `which` left at zero this is not marked as coming from a touch, so it has to survive
    // the filter. Its position is already in pixels and must come through unscaled.
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = 1;
    e.button.x = 100;
    e.button.y = 200;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&e);
    e = {};
    // Queued ahead of the text input so that the commit has a composition to end. The frame must
    // then report an empty composition and still say that it changed.
    e.type = SDL_TEXTEDITING;
    std::strcpy(e.edit.text, "Nhiê");
    e.edit.start = 4;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "Nhiên");
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);

    window->PumpEvents();
    const FrameEvents& ev = window->events();
    // One touch and one real mouse release. A third entry would mean the touch-made mouse press
    // got through, and the assert also guards the indexing below.
    ASSERT_EQ(ev.pointers.size(), 2u);
    EXPECT_EQ(ev.pointers[0].phase, PointerPhase::Down);
    EXPECT_GE(ev.pointers[0].pointerId, 1) << "touches never use the mouse's id";
    EXPECT_FLOAT_EQ(ev.pointers[0].x, 640);
    EXPECT_FLOAT_EQ(ev.pointers[0].y, 180);
    EXPECT_EQ(ev.pointers[1].phase, PointerPhase::Up);
    EXPECT_EQ(ev.pointers[1].pointerId, 0);
    EXPECT_FLOAT_EQ(ev.pointers[1].x, 100);
    EXPECT_TRUE(ev.KeyDown(Key::Escape));
    EXPECT_EQ(ev.text, "Nhiên");
    EXPECT_TRUE(ev.composition.empty()) << "committing ends the composition";
    EXPECT_TRUE(ev.compositionChanged);
    EXPECT_TRUE(ev.quit);

    // Nothing was pushed since the last pump, so whatever is still there would be left over from
    // the previous frame.
    window->PumpEvents();
    EXPECT_TRUE(window->events().pointers.empty()) << "events last one frame";
    EXPECT_FALSE(window->events().quit);
}

// A game controller's buttons and left stick arrive as the keys the menus and the runner read.
TEST(Window, PadButtonsAndStickBecomeKeys) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    auto window = Window::Create({.hidden = true});
    ASSERT_NE(window, nullptr);
    window->PumpEvents();
    struct PadCase {
        Uint8 button;
        Key key;
    };
    // The mapping is not one to one: B and Start both give Escape.
    const PadCase buttons[] = {{SDL_CONTROLLER_BUTTON_DPAD_UP, Key::Up},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::Down},
                               {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Left}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::Right},
                               {SDL_CONTROLLER_BUTTON_A, Key::Space},        {SDL_CONTROLLER_BUTTON_B, Key::Escape},
                               {SDL_CONTROLLER_BUTTON_START, Key::Escape}};
    for (const PadCase& c : buttons) {
        // Press and release are queued before a single pump, so both must be kept as separate
        // entries in order. Folding them into a final "up" state would lose a quick tap.
        for (Uint32 type : {Uint32(SDL_CONTROLLERBUTTONDOWN), Uint32(SDL_CONTROLLERBUTTONUP)}) {
            SDL_Event e{};
            e.type = type;
            e.cbutton.button = c.button;
            SDL_PushEvent(&e);
        }
        window->PumpEvents();
        const auto& keys = window->events().keys;
        ASSERT_EQ(keys.size(), 2u) << int(c.button);
        EXPECT_EQ(keys[0].key, c.key);
        EXPECT_TRUE(keys[0].down);
        EXPECT_EQ(keys[1].key, c.key);
        EXPECT_FALSE(keys[1].down);
    }
    // The stick: past the threshold presses once, held stays quiet, back to centre releases.
    auto axis = [](Uint8 a, Sint16 v) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = a;
        e.caxis.value = v;
        SDL_PushEvent(&e);
    };
    // Positive Y is down on SDL's stick axes. Both readings are past the threshold and reach the
    // same pump, yet just the first may yield a key.
    axis(SDL_CONTROLLER_AXIS_LEFTY, 30000);
    axis(SDL_CONTROLLER_AXIS_LEFTY, 28000);
    window->PumpEvents();
    ASSERT_EQ(window->events().keys.size(), 1u);
    EXPECT_EQ(window->events().keys[0].key, Key::Down);
    EXPECT_TRUE(window->events().keys[0].down);
    axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    window->PumpEvents();
    // A centred value carries no direction, so naming Key::Down in the release depends on what the
    // axis had pressed earlier.
    ASSERT_EQ(window->events().keys.size(), 1u);
    EXPECT_EQ(window->events().keys[0].key, Key::Down);
    EXPECT_FALSE(window->events().keys[0].down);
}

// Fullscreen asked for where no window manager carries it out (the test's X server has none):
// the window keeps its size, and so do the sizes the game draws for; going back is the same.
TEST(Window, FullscreenThatNoWindowManagerCarriesOutKeepsDrawingForTheRealSize) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    auto window = Window::Create({.width = 640, .height = 360});
    ASSERT_NE(window, nullptr);
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo reads the version from the struct before filling it, so this has to come
    // before the call.
    SDL_VERSION(&info.version);
    // The SDL window is found through the current GL context, which ties this test to the thread
    // on which that context is current.
    ASSERT_EQ(SDL_GetWindowWMInfo(SDL_GL_GetCurrentWindow(), &info), SDL_TRUE);
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    auto real = [&] {
        // Waits until the X server has handled every request sent so far, so the size read next is
        // not a stale one. False leaves the queued X events in place for SDL to read.
        XSync(info.info.x11.display, False);
        XWindowAttributes a{};
        XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a);
        return glm::ivec2(a.width, a.height);
    };
    for (int i = 0; i < 5; ++i) window->PumpEvents();
    for (bool on : {true, false}) {
        ASSERT_TRUE(window->SetFullscreen(on));
        // Size changes come back as events some time after the request, so several pumps run
        // before the sizes are compared.
        for (int i = 0; i < 10; ++i) window->PumpEvents();
        const glm::ivec2 size = real();
        EXPECT_EQ(window->windowWidth(), size.x) << (on ? "on" : "off");
        // The expected size comes from the server, not from the request, so the check holds
        // whether or not the window really changed.
        EXPECT_EQ(window->windowHeight(), size.y) << (on ? "on" : "off");
        EXPECT_EQ(window->drawableWidth(), size.x) << (on ? "on" : "off");
        EXPECT_EQ(window->drawableHeight(), size.y) << (on ? "on" : "off");
    }
}

// Typing into a field through the real event pump: every Backspace press and every key repeat of
// a held one erases one character, in its place among the typed text, however many come in one
// frame.
TEST(Window, EveryBackspaceAndRepeatErasesInTheOrderTyped) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    auto window = Window::Create({.hidden = true});
    ASSERT_NE(window, nullptr);
    struct Step {
        const char* text;  // typed (nullptr: a Backspace)
        bool repeat = false;
    };
    auto type = [](const char* t) { return Step{t}; };
    auto erase = [](bool repeat) { return Step{nullptr, repeat}; };
    struct Case {
        const char* name;
        std::string start;
        std::vector<std::vector<Step>> frames;
        std::string want;
    };
    std::vector<Step> thirty;
    // The first entry is the press itself (i = 0, repeat false) and the other 29 are repeats.
    for (int i = 0; i < 30; ++i) thirty.push_back(erase(i > 0));  // one press held: 29 repeats
    std::vector<Step> thirtyThenTabB = thirty;
    thirtyThenTabB.push_back(type("Tab B"));
    // Each inner list is one frame. "Tab A and a long name" has 21 characters, so thirty erases
    // empty it with nine to spare; those nine must do nothing, and above all must not eat into the
    // "Tab B" typed after them.
    const Case cases[] = {
        {"a held Backspace", "Player", {{erase(false), erase(true), erase(true)}}, "Pla"},
        {"thirty fast ones then a name, one frame", "Tab A and a long name", {thirtyThenTabB}, "Tab B"},
        {"thirty over two frames then a name", "Tab A and a long name", {thirty, {type("Tab B")}}, "Tab B"},
        {"typed, erased, typed in one frame", "", {{type("ab"), erase(false), type("c")}}, "ac"},
        {"a Vietnamese letter goes whole", "Nhiên", {{erase(false)}}, "Nhiê"},
        {"more erases than letters", "ab", {{erase(false), erase(true), erase(true), type("x")}}, "x"},
    };
    for (const Case& c : cases) {
        // The world and its field are new for each case, while the window is shared by them all.
        TestWorld tw;
        Canvas* canvas = ui::MakeCanvas(tw.world(), "Canvas");
        InputField* field = ui::MakeInput(canvas->transform(), "", {.size = {600, 80}});
        field->SetText(c.start);
        tw.Frames(1);
        // The click gives the field focus, which the assert below confirms before anything is
        // typed.
        tw.Click(*field->targetGraphic);
        ASSERT_EQ(InputField::focused(), field) << c.name;
        // Empties the queue, so the first frame holds this case's steps alone.
        window->PumpEvents();
        for (const auto& frame : c.frames) {
            for (const Step& s : frame) {
                SDL_Event e{};
                if (s.text) {
                    e.type = SDL_TEXTINPUT;
                    std::strcpy(e.text.text, s.text);
                    SDL_PushEvent(&e);
                    continue;
                }
                e.type = SDL_KEYDOWN;
                e.key.keysym.sym = SDLK_BACKSPACE;
                e.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
                e.key.repeat = s.repeat ? 1 : 0;
                SDL_PushEvent(&e);
            }
            // One pump for the whole inner list puts all its steps in the same FrameEvents. Feed
            // must come before Step, or the world would advance without this frame's input.
            window->PumpEvents();
            tw.world().input().Feed(window->events());
            tw.world().Step(1.0 / 60.0);
        }
        // Lets go of Backspace before the next case uses the same window. The text is compared
        // after this extra frame, so the release must not erase anything either.
        SDL_Event up{};
        up.type = SDL_KEYUP;
        up.key.keysym.sym = SDLK_BACKSPACE;
        SDL_PushEvent(&up);
        window->PumpEvents();
        tw.world().input().Feed(window->events());
        tw.world().Step(1.0 / 60.0);
        EXPECT_EQ(field->text(), c.want) << c.name;
    }
}

}  // namespace
}  // namespace kemora
