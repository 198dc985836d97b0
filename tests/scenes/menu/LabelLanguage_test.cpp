// Every label a player sees is a text of the current language's table: the walk builds the real
// scenes (menu, settings with its dialogs, the level), opens their panels and reports each visible
// label whose text is not a value of the table, per language. Numbers, player-typed names and the
// card's progress line (a table text with its percentage) count as table texts.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Graphic.h"
#include "game/personal/BtnLanguage.h"
#include "game/personal/Setting.h"
#include "game/progress/KemoraData.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// A word in some script (signs, digits and emoji alone are not words).
bool HasLetter(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        if ((cp < 0x80 && std::isalpha(static_cast<int>(cp))) || (cp >= 0xC0 && cp < 0x2000)) return true;
        i += len;
    }
    return false;
}

// The visible labels of the world whose text is not in the table of `language`.
std::vector<std::string> Strays(World& w, const std::string& language) {
    const auto* table = Localization::Table(language);
    std::set<std::string> values;
    if (table)
        for (const auto& [term, text] : *table) values.insert(text);
    values.insert(KemoraData::GetmyName());
    values.insert(KemoraData::GetNames());
    static const std::regex percent(R"( \(\d+%\)$)");
    std::vector<std::string> out;
    for (Text* t : w.FindObjectsOfType<Text>(false)) {
        if (!t || !t->enabled() || !t->gameObject().activeInHierarchy()) continue;
        std::string plain = std::regex_replace(t->PlainText(), percent, "");
        if (!HasLetter(plain) || values.count(plain)) continue;
        out.push_back(t->gameObject().name + ": \"" + plain + "\"");
    }
    return out;
}

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += "\n  " + x;
    return s;
}

class LabelLanguage : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override {
        Setting::instance = nullptr;
        Localization::SetLanguage("Vietnamese");
    }
};

TEST_P(LabelLanguage, EveryVisibleLabelIsATableText) {
    TestWorld tw;
    const std::string language = GetParam();
    Options options;
    RegisterScenes(tw.world(), options);
    Prefs::SetInt("GIRL_TYPE", 2);
    Prefs::SetInt("LEVEL_2", 5);
    tw.world().LoadSceneNow(kMenuScene);
    tw.Step(1.5);
    // The player switches language on the settings panel, as they would.
    Setting* s = Setting::instance.get();
    ASSERT_NE(s, nullptr);
    s->LoadSetup(false);
    tw.Frames(1);
    BtnLanguage* button = nullptr;
    for (auto& b : s->Languages)
        if (b && b->gameObject().name == language) button = b.get();
    ASSERT_NE(button, nullptr) << language;
    button->SetLanguage();
    tw.Frames(1);
    EXPECT_EQ(Localization::currentLanguage(), language);
    EXPECT_EQ(Join(Strays(tw.world(), language)), "") << "settings, general page";
    s->LoadSetup(true);
    tw.Frames(1);
    EXPECT_EQ(Join(Strays(tw.world(), language)), "") << "settings, photo page";
    s->OpenSoundPage();
    tw.Frames(1);
    EXPECT_EQ(Join(Strays(tw.world(), language)), "") << "settings, sound page";
    for (void (Setting::*ask)() : {&Setting::AskReSetting, &Setting::AskReSettingAll}) {
        (s->*ask)();
        tw.Frames(1);
        EXPECT_EQ(Join(Strays(tw.world(), language)), "") << "confirm dialog";
        s->ConfirmCancel();
    }
    s->settingPanel->SetActive(false);
    tw.Frames(1);
    EXPECT_EQ(Join(Strays(tw.world(), language)), "") << "menu";
    s->exitPanel->SetActive(true);
    tw.Frames(1);
    EXPECT_EQ(Join(Strays(tw.world(), language)), "") << "quit dialog";
    s->exitPanel->SetActive(false);

    tw.world().LoadScene(kLevelScene);
    tw.Step(2.0);
    EXPECT_EQ(Join(Strays(tw.world(), language)), "") << "level";
    tw.PressKey(Key::Escape);
    tw.Frames(2);
    bool pauseShown = false;
    for (Text* t : tw.world().FindObjectsOfType<Text>(false))
        pauseShown |= t->gameObject().activeInHierarchy() && t->text == Localization::Table(language)->at("UI_Paused");
    EXPECT_TRUE(pauseShown) << "the pause panel opened in " << language;
    EXPECT_EQ(Join(Strays(tw.world(), language)), "") << "level, pause panel";
}

INSTANTIATE_TEST_SUITE_P(Languages, LabelLanguage, ::testing::Values("English", "Vietnamese"));

}  // namespace
}  // namespace kemora
