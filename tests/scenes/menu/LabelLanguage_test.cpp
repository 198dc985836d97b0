// Every label a player sees is a text of the current language's table: the walk builds the real
// scenes (menu, settings with its dialogs, the memories, the adverts' screens, the level), opens their panels and reports each visible
// label whose text is not a value of the table, per language. Numbers, player-typed names and the
// card's progress line (a table text with its percentage) count as table texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/services/ads/AdNetwork.h"
#include "engine/services/ads/AdOverlay.h"
#include "engine/services/ads/BannerView.h"
#include "engine/ui/Graphic.h"
#include "game/personal/BtnLanguage.h"
#include "game/personal/Setting.h"
#include "game/progress/KemoraData.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "scenes/menu/MemoriesPanel.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

const std::string kAdUnit = "ca-app-pub-1234567890123456/1234567890";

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
    // A text with a number in it ("Level {n}", "Reward in {n} s") matches with any number there.
    std::vector<std::regex> numbered;
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    for (const std::string& v : values)
        if (size_t at = v.find("{n}"); at != std::string::npos)
            numbered.emplace_back(std::regex_replace(v.substr(0, at), special, "\\$&") + "\\d+" +
                                  std::regex_replace(v.substr(at + 3), special, "\\$&"));
    static const std::regex percent(R"( \(\d+%\)$)");
    std::vector<std::string> out;
    for (Text* t : w.FindObjectsOfType<Text>(false)) {
        if (!t || !t->enabled() || !t->gameObject().activeInHierarchy()) continue;
        std::string plain = std::regex_replace(t->PlainText(), percent, "");
        if (!HasLetter(plain) || values.count(plain)) continue;
        if (std::any_of(numbered.begin(), numbered.end(), [&](const std::regex& r) { return std::regex_match(plain, r); }))
            continue;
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
    Prefs::SetInt("LEVEL_1", 9);  // her level list reaches the second chapter's first level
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
    // The adverts' screens are open in the other language when the switch comes: an
    // interstitial, a rewarded ad counting down and the banner strip.
    Localization::SetLanguage(language == "English" ? "Vietnamese" : "English");
    AdNetwork::OverrideFill({1.0, 2.0});
    AdNetwork::OverrideRewardedSeconds(30.0);
    AdOverlay* inter = AdOverlay::Present(AdNetwork::Get(), kAdUnit, false, nullptr, nullptr);
    AdOverlay* rewarded = AdOverlay::Present(AdNetwork::Get(), kAdUnit, true, nullptr, nullptr);
    BannerView banner(kAdUnit, AdSize::Banner(), AdPosition::Bottom);
    banner.LoadAd();
    tw.Step(2.5);
    ASSERT_TRUE(banner.visible());
    button->SetLanguage();
    tw.Frames(1);
    EXPECT_EQ(Localization::currentLanguage(), language);
    EXPECT_EQ(Join(Strays(tw.world(), language)), "") << "the adverts' screens";
    ASSERT_TRUE(rewarded->countdown);
    EXPECT_EQ(rewarded->countdown->text, Localization::GetNumbered("AD_Reward in {n} s", 28)) << "30 s, 2.5 s ago";
    rewarded->Close();
    inter->Close();
    banner.Destroy();
    AdNetwork::ClearOverrides();
    tw.Frames(1);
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
    // The memories and the first girl's level list (a chapter's title among its tiles).
    MemoriesPanel* memories = tw.world().FindObjectsOfType<MemoriesPanel>(true).at(0);
    memories->gameObject().SetActive(true);
    tw.Frames(1);
    EXPECT_EQ(Join(Strays(tw.world(), language)), "") << "memories";
    memories->OpenLevels(0);
    tw.Frames(1);
    EXPECT_EQ(Join(Strays(tw.world(), language)), "") << "memories, level list";
    memories->CloseTop();
    memories->CloseTop();
    tw.Frames(1);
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
