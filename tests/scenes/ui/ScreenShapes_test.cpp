// The real screens at every window shape the game supports (16:9, 4:3, 21:9, portrait 9:16, 4K):
// the menu with its panels, the settings pages and dialogs, a level's question and its pause
// panel, and the runner with its game-over panel. On each, every visible widget and label lies on
// the screen and the buttons a player can reach do not overlap. On a phone build a shown banner
// keeps clear of every label and button, and they come back down when it hides.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/render/Screen.h"
#include "engine/services/BuildPlatform.h"
#include "engine/services/ads/AdNetwork.h"
#include "engine/services/ads/BannerView.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/ads/AdmobManager.h"
#include "game/minigame/MiniGameManager.h"
#include "game/personal/Setting.h"
#include "game/story/GameManager.h"
#include "game/story/UImanager.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "scenes/level/Bubbles.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

struct PixelRect {
    float x0, y0, x1, y1;  // screen pixels, y up
    bool Overlaps(const PixelRect& o, float slack = 1.0f) const {
        return std::min(x1, o.x1) - std::max(x0, o.x0) > slack && std::min(y1, o.y1) - std::max(y0, o.y0) > slack;
    }
};

PixelRect OnScreen(const RectTransform& rt) {
    const Canvas* c = rt.canvas();
    const float s = c ? c->scaleFactor() : 1.0f;
    const LayoutRect r = rt.CanvasRect();
    return {r.x * s, r.y * s, (r.x + r.width) * s, (r.y + r.height) * s};
}

bool OnScreenCanvas(const Graphic& g) {
    const Canvas* c = g.rectTransform() ? g.rectTransform()->canvas() : nullptr;
    return c && c->isScreenSpace();
}

// The runner's ticker is a strip wider than the screen that scrolls across it by design.
bool Scrolls(const GameObject& o) { return o.name == "CaptionMove"; }

std::string Describe(const GameObject& o, const PixelRect& r) {
    return o.name + " [" + std::to_string(int(r.x0)) + "," + std::to_string(int(r.y0)) + " .. " + std::to_string(int(r.x1)) +
           "," + std::to_string(int(r.y1)) + "]";
}

// What is wrong with the screen as it shows now: visible things off the screen, reachable
// buttons on top of each other.
std::vector<std::string> Faults(TestWorld& tw) {
    const float W = float(Screen::width()), H = float(Screen::height());
    std::vector<std::string> out;
    for (Graphic* g : tw.world().FindObjectsOfType<Graphic>(false)) {
        if (!g || !g->enabled() || !g->gameObject().activeInHierarchy() || !OnScreenCanvas(*g) || Scrolls(g->gameObject())) continue;
        if (auto* t = dynamic_cast<Text*>(g); t && t->text.empty()) continue;
        const PixelRect r = OnScreen(*g->rectTransform());
        if (r.x0 < -1 || r.y0 < -1 || r.x1 > W + 1 || r.y1 > H + 1) out.push_back("off screen: " + Describe(g->gameObject(), r));
        // Readable: the canvas is scaled by the screen's short side (a landscape layout shrunk
        // into an upright window is not; a 4:3 one, narrower than the reference, a little).
        const float byShortSide = std::min(W, H) / 720.0f;
        if (dynamic_cast<Text*>(g) && g->rectTransform()->canvas()->scaleFactor() < 0.7f * byShortSide) {
            out.push_back("too small: " + g->gameObject().name);
            break;
        }
    }
    std::vector<Selectable*> reach = tw.events().Reachable();
    for (size_t i = 0; i < reach.size(); ++i)
        for (size_t j = i + 1; j < reach.size(); ++j) {
            const PixelRect a = OnScreen(*reach[i]->gameObject().GetComponent<RectTransform>());
            const PixelRect b = OnScreen(*reach[j]->gameObject().GetComponent<RectTransform>());
            if (a.Overlaps(b)) out.push_back("overlap: " + Describe(reach[i]->gameObject(), a) + " / " + Describe(reach[j]->gameObject(), b));
        }
    return out;
}

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += "\n  " + x;
    return s;
}

GameObject* Find(World& w, const std::string& name) {
    for (auto& o : w.objects())
        if (o && o->name == name) return o.get();
    return nullptr;
}

bool WaitForQuestion(TestWorld& tw) {
    for (int i = 0; i < 240; ++i) {
        if (GameManager::instance && GameManager::instance->canClick()) return true;
        tw.Step(0.5, 1.0 / 20.0);
    }
    return false;
}

MiniGameManager* StoryRunner(World& w) {
    for (MiniGameManager* m : w.FindObjectsOfType<MiniGameManager>(true))
        if (!m->offline) return m;
    return nullptr;
}

struct Shape {
    int width, height;
};

class ScreenShapes : public ::testing::TestWithParam<Shape> {
protected:
    void TearDown() override {
        Screen::SetSize(1280, 720);
        Setting::instance = nullptr;
    }
};

TEST_P(ScreenShapes, EveryScreenFitsAndItsButtonsDoNotOverlap) {
    TestWorld tw;
    Screen::SetSize(GetParam().width, GetParam().height);  // after the world, which starts at 1280 x 720
    Options options;
    RegisterScenes(tw.world(), options);
    Prefs::SetInt("GIRL_TYPE", 1);
    tw.world().LoadSceneNow(kMenuScene);
    tw.Step(1.5);
    World& w = tw.world();
    auto check = [&](const char* where) { EXPECT_EQ(Join(Faults(tw)), "") << where; };
    check("menu");
    for (const char* panel : {"PanelMemories", "PanelReplay", "PanelFinist"}) {
        GameObject* p = Find(w, panel);
        ASSERT_NE(p, nullptr) << panel;
        p->SetActive(true);
        tw.Frames(1);
        check(panel);
        p->SetActive(false);
    }

    Setting* s = Setting::instance.get();
    ASSERT_NE(s, nullptr);
    s->LoadSetup(false);
    tw.Frames(1);
    check("settings, general page");
    s->LoadSetup(true);
    tw.Frames(1);
    check("settings, photo page");
    GameObject* editor = Find(w, "AvatarEditor");
    ASSERT_NE(editor, nullptr);
    s->avatar->SetActive(false);
    editor->SetActive(true);
    tw.Frames(1);
    check("settings, photo layout editor");
    editor->SetActive(false);
    s->OpenSoundPage();
    tw.Frames(1);
    check("settings, sound page");
    s->AskReSettingAll();
    tw.Frames(1);
    check("settings, confirm dialog");
    s->ConfirmCancel();
    s->settingPanel->SetActive(false);
    s->exitPanel->SetActive(true);
    tw.Frames(1);
    check("quit dialog");
    s->exitPanel->SetActive(false);

    w.LoadScene(kLevelScene);
    tw.Step(2.0);
    ASSERT_TRUE(WaitForQuestion(tw)) << "the question of level 0 came";
    check("level 0, question");
    tw.PressKey(Key::Escape);
    tw.Frames(2);
    check("level 0, pause");
    ASSERT_NE(UImanager::instance, nullptr);
    UImanager::instance->OnContinue();
    tw.Frames(2);
    // The last level's score reveal and closing panel, built as its stage builds them.
    for (const char* kind : {"EndingReveal", "EndPanel"}) {
        GameObject* o = w.CreateObject(kind, nullptr, false);
        ASSERT_TRUE(BuildEndingObject(*o, kind));
        o->SetActive(true);
        tw.Frames(1);
        check(kind);
        o->SetActive(false);
    }

    MiniGameManager* m = StoryRunner(w);
    ASSERT_NE(m, nullptr);
    m->gameObject().SetActive(true);
    m->ShowMiniGame();
    tw.Step(1.0);
    check("runner");
    if (m->gameOverPanel) m->gameOverPanel->SetActive(true);
    tw.Frames(1);
    check("runner, game over");
    Time::SetTimeScale(1);  // the run raises it
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreenShapes,
                         ::testing::Values(Shape{1920, 1080}, Shape{800, 600}, Shape{2560, 1080}, Shape{720, 1280},
                                           Shape{3840, 2160}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The rects of every visible label and reachable button that meet the banner's strip.
std::vector<std::string> UnderBanner(TestWorld& tw, const PixelRect& banner) {
    std::vector<std::string> out;
    for (Graphic* g : tw.world().FindObjectsOfType<Graphic>(false)) {
        if (!g || !g->enabled() || !g->gameObject().activeInHierarchy() || !OnScreenCanvas(*g)) continue;
        if (!g->rectTransform()->canvas()->keepsClearOfBanner) continue;  // the ad network's own canvas
        auto* t = dynamic_cast<Text*>(g);
        if (!t || t->text.empty() || Scrolls(g->gameObject())) continue;
        const PixelRect r = OnScreen(*g->rectTransform());
        if (r.Overlaps(banner, 0.0f)) out.push_back(Describe(g->gameObject(), r));
    }
    for (Selectable* s : tw.events().Reachable()) {
        const PixelRect r = OnScreen(*s->gameObject().GetComponent<RectTransform>());
        if (r.Overlaps(banner, 0.0f)) out.push_back(Describe(s->gameObject(), r));
    }
    return out;
}

class PhoneBanner : public ::testing::Test {
protected:
    void SetUp() override {
        BuildPlatform::Set(Platform::Android);
        AdNetwork::OverrideFill({1.0, 1.0});
        Screen::SetLandscapeLocked(true);
    }
    void TearDown() override {
        AdNetwork::ClearOverrides();
        BuildPlatform::Set(Platform::PC);
        Screen::SetLandscapeLocked(false);
        Screen::SetSize(1280, 720);
        Setting::instance = nullptr;
    }
};

TEST_F(PhoneBanner, CaptionsAnswersAndHudButtonsKeepClearOfAShownBanner) {
    TestWorld tw;
    Options options;
    options.platform = "android";
    RegisterScenes(tw.world(), options);
    Prefs::SetInt("GIRL_TYPE", 1);
    tw.world().LoadSceneNow(kMenuScene);
    tw.Step(2.0);
    tw.world().LoadScene(kLevelScene);
    tw.Step(2.0);
    ASSERT_TRUE(WaitForQuestion(tw));
    AdmobManager* ads = AdmobManager::instance.get();
    ASSERT_NE(ads, nullptr);
    ASSERT_NE(ads->banner(), nullptr);

    auto answerRect = [&] {
        GameObject* a = nullptr;
        for (auto& o : tw.world().objects())
            if (o && o->name == "Answer 1" && o->activeInHierarchy()) a = o.get();
        return a ? OnScreen(*a->GetComponent<RectTransform>()) : PixelRect{};
    };
    const PixelRect before = answerRect();
    ads->ShowBanner();
    tw.Frames(1);
    ASSERT_TRUE(ads->banner()->visible());
    const PixelRect banner = OnScreen(*ads->banner()->strip()->GetComponent<RectTransform>());
    ASSERT_GT(banner.y1, 10.0f) << "the strip has a height";
    EXPECT_EQ(Join(UnderBanner(tw, banner)), "") << "question and HUD";
    EXPECT_GT(answerRect().y0 + answerRect().y1, before.y0 + before.y1) << "the answers moved up";

    MiniGameManager* m = StoryRunner(tw.world());
    ASSERT_NE(m, nullptr);
    m->gameObject().SetActive(true);
    m->ShowMiniGame();
    ads->ShowBanner();
    tw.Step(1.0);
    EXPECT_EQ(Join(UnderBanner(tw, banner)), "") << "runner";
    if (m->gameOverPanel) m->gameOverPanel->SetActive(true);
    tw.Frames(1);
    EXPECT_EQ(Join(UnderBanner(tw, banner)), "") << "runner, game over";
    m->gameObject().SetActive(false);

    ads->HideBanner();
    tw.Frames(1);
    const PixelRect after = answerRect();
    EXPECT_FLOAT_EQ(after.y0 + after.y1, before.y0 + before.y1) << "the answers are back down (their centre)";

    // A phone held upright still shows the landscape layout (the device turns the game).
    Screen::SetSize(720, 1280);
    EXPECT_FALSE(Find(tw.world(), "LevelUI")->GetComponent<Canvas>()->tall());
    Time::SetTimeScale(1);
}

}  // namespace
}  // namespace kemora
