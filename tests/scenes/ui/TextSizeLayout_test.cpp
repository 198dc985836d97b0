// Layouts hold at the largest text size: the stored size applies at start, the player's pick on
// the settings page applies at once, and with the text size at 150 % in English the walk builds
// the real scenes (menu, the settings pages and dialogs, the memories, loading, a level with its
// question open, pause, the backlog, the chapter cards and the runner's panels) at three window
// shapes (16:9, 4:3, upright 9:16) and reports, per screen, every visible text that follows the
// size but does not fit its box whole (it would end in "…"), and every visible button or label
// that leaves the screen or overlaps a sibling button.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/platform/NullRenderer.h"
#include "engine/platform/TextRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/TextFit.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/personal/Setting.h"
#include "game/minigame/MiniGameManager.h"
#include "game/story/GameManager.h"
#include "game/story/UImanager.h"
#include "scenes/level/ChapterCard.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

bool Visible(const Component& c) { return c.enabled() && c.gameObject().activeInHierarchy(); }

// The rect in canvas units, and its canvas, for a visible element of a screen canvas.
bool ScreenRect(const Component& c, LayoutRect& r, Canvas*& cv) {
    auto* rt = c.GetComponent<RectTransform>();
    cv = rt ? rt->canvas() : nullptr;
    if (!cv || !cv->isScreenSpace()) return false;
    r = rt->CanvasRect();
    return r.width > 0.5f && r.height > 0.5f;  // an answer grown from nothing is not shown yet
}

std::string NameOf(const Component& c) {
    std::string path = c.gameObject().name;
    if (Transform* p = c.transform().parent()) path = p->gameObject().name + "/" + path;
    return path;
}

bool Overlap(const LayoutRect& a, const LayoutRect& b) {
    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 1.0f && h > 1.0f;
}

// A label wholly on a button is its caption (a card's name on the card's face).
bool Inside(const LayoutRect& a, const LayoutRect& b) {
    return a.x >= b.x - 0.5f && a.y >= b.y - 0.5f && a.x + a.width <= b.x + b.width + 0.5f &&
           a.y + a.height <= b.y + b.height + 0.5f;
}

std::string Where(const LayoutRect& r) {
    return " (" + std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " + std::to_string(int(r.width)) + "x" +
           std::to_string(int(r.height)) + ")";
}

class TextSizeLayout : public ::testing::TestWithParam<glm::ivec2> {
protected:
    void TearDown() override {
        Setting::instance = nullptr;
        Localization::SetLanguage("Vietnamese");
    }

    // What is wrong on the screen as it stands.
    std::vector<std::string> Problems(World& w) {
        std::vector<std::string> out;
        for (Text* t : w.FindObjectsOfType<Text>(false)) {
            LayoutRect r;
            Canvas* cv = nullptr;
            if (!t || !Visible(*t) || !t->followsReading || t->text.empty() || t->color.a <= 0.0f ||
                !ScreenRect(*t, r, cv))
                continue;
            const float unit = cv->scaleFactor();
            TextStyle style;
            style.size = std::max(1, int(std::lround(t->shownSize() * unit)));
            style.align = t->alignment;
            style.wrapWidth = t->wrap ? std::max(1, int(r.width * unit)) : 0;
            style.bold = t->bold;
            style.rich = t->richText;
            auto measure = [&](std::string_view s, int px) {
                TextStyle probe = style;
                probe.size = px;
                return text_->Measure(s, probe);
            };
            const glm::vec2 box{r.width * unit, r.height * unit};
            const int minSize = int(float(std::max(1, int(std::lround(t->fontSize * unit)))) * Text::kFitMinScale);
            FittedText f = FitText(t->text, style.size, t->fits() ? minSize : style.size, box, true, measure);
            if (f.cut) out.push_back(NameOf(*t) + ": \"" + t->PlainText() + "\" does not fit " +
                                     std::to_string(int(box.x)) + "x" + std::to_string(int(box.y)));
        }
        std::vector<std::pair<Graphic*, LayoutRect>> buttons;
        auto onScreen = [&](const Component& c, const LayoutRect& r, Canvas* cv) {
            const glm::vec2 size = cv->size();
            if (r.x < -0.5f || r.y < -0.5f || r.x + r.width > size.x + 0.5f || r.y + r.height > size.y + 0.5f)
                out.push_back(NameOf(c) + " leaves the screen");
        };
        for (Selectable* s : w.FindObjectsOfType<Selectable>(false)) {
            LayoutRect r;
            Canvas* cv = nullptr;
            if (!s || !Visible(*s) || !ScreenRect(*s, r, cv)) continue;
            onScreen(*s, r, cv);
            if (dynamic_cast<Button*>(s)) buttons.emplace_back(s->targetGraphic.get(), r);
        }
        for (Text* t : w.FindObjectsOfType<Text>(false)) {
            LayoutRect r;
            Canvas* cv = nullptr;
            if (!t || !Visible(*t) || !t->followsReading || t->text.empty() || !ScreenRect(*t, r, cv)) continue;
            onScreen(*t, r, cv);
            for (auto& [g, br] : buttons)
                if (g && &g->gameObject() != &t->gameObject() && g->transform().parent() == t->transform().parent() &&
                    Overlap(r, br) && !Inside(r, br))
                    out.push_back(NameOf(*t) + Where(r) + " overlaps " + NameOf(*g) + Where(br));
        }
        for (size_t i = 0; i < buttons.size(); ++i)
            for (size_t j = i + 1; j < buttons.size(); ++j) {
                Graphic* a = buttons[i].first;
                Graphic* b = buttons[j].first;
                if (a && b && a->transform().parent() == b->transform().parent() &&
                    Overlap(buttons[i].second, buttons[j].second))
                    out.push_back(NameOf(*a) + Where(buttons[i].second) + " overlaps " + NameOf(*b) + Where(buttons[j].second));
            }
        return out;
    }

    void Check(World& w, const std::string& screen) {
        const std::vector<std::string> problems = Problems(w);
        EXPECT_TRUE(problems.empty()) << screen << ":" << Join(problems);
    }
    static std::string Join(const std::vector<std::string>& v) {
        std::string s;
        for (const auto& x : v) s += "\n  " + x;
        return s;
    }

    NullRenderer renderer_;
    std::unique_ptr<TextRenderer> text_ = TextRenderer::Create(renderer_);
};

Button* ButtonNamed(World& w, const std::string& name) {
    for (Button* b : w.FindObjectsOfType<Button>(false))
        if (b->gameObject().name == name && b->gameObject().activeInHierarchy()) return b;
    return nullptr;
}

// Presses a visible button by name; fails the test when there is none.
void Press(World& w, const std::string& name) {
    Button* b = ButtonNamed(w, name);
    ASSERT_NE(b, nullptr) << name;
    b->onClick.Invoke();
}

GameObject* AnyNamed(World& w, const std::string& name) {
    for (auto& o : w.objects())
        if (o && !o->destroyed() && o->name == name) return o.get();
    return nullptr;
}

TEST_P(TextSizeLayout, EveryScreenHoldsAtTheLargestTextSize) {
    ASSERT_NE(text_, nullptr) << "no font";
    TestWorld tw;
    const glm::ivec2 window = GetParam();
    Screen::SetSize(window.x, window.y);
    Options options;
    RegisterScenes(tw.world(), options);
    Prefs::SetString("Language", "English");
    Localization::SetLanguage("English");
    Prefs::SetInt("GIRL_TYPE", 1);
    Prefs::SetInt("LEVEL_1", 5);
    Prefs::SetInt("TEXT_SIZE", 125);  // stored by an earlier run
    World& w = tw.world();
    w.LoadSceneNow(kMenuScene);
    tw.Step(1.5);
    EXPECT_EQ(Text::readingScale, 1.25f) << "the stored size applies at start";
    Setting* s = Setting::instance.get();
    ASSERT_NE(s, nullptr);
    // The player picks 150 % on the sound and text page: every open text follows at once.
    s->OpenSoundPage();
    tw.Frames(1);
    Press(w, "Button 150 %");
    tw.Frames(1);
    ASSERT_EQ(Text::readingScale, 1.5f);
    EXPECT_EQ(Prefs::GetInt("TEXT_SIZE"), 150);
    s->settingPanel->SetActive(false);

    struct Screen {
        const char* name;
        std::function<void()> open, close;
    };
    const std::vector<Screen> menuScreens = {
        {"menu", [] {}, [] {}},
        {"settings, general page", [s] { s->LoadSetup(false); }, [] {}},
        {"settings, photo page", [s] { s->LoadSetup(true); }, [] {}},
        {"settings, sound and text page", [s] { s->OpenSoundPage(); }, [] {}},
        {"confirm dialog", [s] { s->AskReSettingAll(); }, [s] { s->ConfirmCancel(); }},
        {"quit dialog", [s] { s->settingPanel->SetActive(false); s->exitPanel->SetActive(true); },
         [s] { s->exitPanel->SetActive(false); }},
        {"memories", [&] { Press(w, "Memories"); }, [&] { Press(w, "Button MMN_Đóng"); }},
        {"loading", [&] { AnyNamed(w, "LoadingPanel")->SetActive(true); }, [&] { AnyNamed(w, "LoadingPanel")->SetActive(false); }},
    };
    for (const Screen& screen : menuScreens) {
        screen.open();
        tw.Frames(2);
        Check(w, screen.name);
        screen.close();
    }

    // A level: its question open, then pause and the backlog.
    Prefs::SetInt("LEVEL_1", 0);
    w.LoadScene(kLevelScene);
    for (int i = 0; i < 400; ++i) {
        UImanager* ui = UImanager::instance.get();
        if (ui && ui->questionUp() && GameManager::instance && GameManager::instance->canClick()) break;
        tw.Step(0.5);
    }
    ASSERT_TRUE(GameManager::instance && GameManager::instance->canClick()) << "the question opened";
    for (const char* answer : {"Answer 1", "Answer 2", "Answer 3"}) {
        Button* b = ButtonNamed(w, answer);
        ASSERT_NE(b, nullptr) << answer;
        EXPECT_GT(b->transform().localScale.x, 0.9f) << answer << " shown whole";
        EXPECT_GT(b->GetComponent<RectTransform>()->sizeDelta.y, 100.0f) << answer << " grew with its text";
    }
    Check(w, "level, question open");
    ASSERT_NE(UImanager::instance, nullptr);
    UImanager::instance->OnExit();
    tw.Frames(2);
    Check(w, "level, pause");
    UImanager::instance->OnContinue();
    tw.Frames(2);
    Press(w, "BacklogButton");
    tw.Frames(2);
    Check(w, "level, backlog");
    AnyNamed(w, "BacklogPanel")->SetActive(false);
    Press(w, "InfoButton");
    tw.Frames(2);
    ASSERT_TRUE(AnyNamed(w, "InfoPanel")->activeInHierarchy());
    Check(w, "level, the girls' information");
    AnyNamed(w, "InfoPanel")->SetActive(false);

    // The chapter card and the "previously" banner, with the longest texts they show.
    auto longest = [](const std::string& suffix) {
        std::string best;
        for (const auto& [term, text] : *Localization::Table("English"))
            if (term.size() > suffix.size() && term.compare(term.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                text.size() > best.size())
                best = text;
        return best;
    };
    for (bool banner : {false, true}) {
        ChapterCard* card = ChapterCard::Show(w, banner ? Localization::Get("UI_Previously") : longest("_CHAPTER"),
                                              longest(banner ? "_PREV" : "_RECAP"), 3.0f, banner);
        tw.Frames(60);
        Check(w, banner ? "previously banner" : "chapter card");
        w.Destroy(&card->gameObject());
        tw.Frames(1);
    }

    // The runner's panels: its score strip and its game-over card with replay and skip.
    AnyNamed(w, "QuestionMenu")->SetActive(false);  // the question was answered before the run
    GameObject* runnerHud = AnyNamed(w, "GameOPanel");
    ASSERT_NE(runnerHud, nullptr);
    for (Transform* p = &runnerHud->transform(); p; p = p->parent()) p->gameObject().SetActive(true);
    tw.Frames(1);
    ASSERT_NE(MiniGameManager::instance, nullptr);
    MiniGameManager::instance->OnGameOver();
    tw.Frames(2);
    ASSERT_NE(ButtonNamed(w, "Replay"), nullptr) << "the game-over card is up";
    for (const char* term : {"MG_GameOver", "MG_Replay"}) {  // in the player's language too
        bool shown = false;
        for (Text* t : AnyNamed(w, "GameOverPanel")->GetComponentsInChildren<Text>(false))
            shown |= t->text == Localization::Table("English")->at(term);
        EXPECT_TRUE(shown) << term;
    }
    Check(w, "runner panels");
    // Nothing of the level's HUD (drawn on top) covers the runner's texts.
    for (Text* t : AnyNamed(w, "GameOPanel")->GetComponentsInChildren<Text>(false)) {
        LayoutRect r;
        Canvas* cv = nullptr;
        if (t->text.empty() || !ScreenRect(*t, r, cv)) continue;
        for (Button* b : w.FindObjectsOfType<Button>(false)) {
            LayoutRect br;
            Canvas* bcv = nullptr;
            if (!Visible(*b) || !ScreenRect(*b, br, bcv) || bcv->sortingOrder <= cv->sortingOrder) continue;
            EXPECT_FALSE(Overlap(r, br)) << NameOf(*t) << Where(r) << " under " << NameOf(*b) << Where(br);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, TextSizeLayout, ::testing::Values(glm::ivec2(1280, 720), glm::ivec2(800, 600), glm::ivec2(720, 1280)),
                         [](const auto& info) { return std::to_string(info.param.x) + "x" + std::to_string(info.param.y); });

}  // namespace
}  // namespace kemora
