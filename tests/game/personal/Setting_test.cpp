// The settings panel built as the game builds it: one panel for the run, the two resets, the
// progress loader, language buttons, the quit confirmation and the avatar layout editor.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Theme.h"
#include "game/personal/AvatarBillboard.h"
#include "game/personal/BtnLanguage.h"
#include "game/personal/LanguageChoice.h"
#include "game/personal/Setting.h"
#include "game/sound/SoundVolumes.h"
#include "scenes/personal/SettingsPanel.h"
#include "tests/game/personal/PersonalFixture.h"

namespace kemora {
namespace {

namespace fs = std::filesystem;

// Runs each test against the real panel builder in scene 0, with a nearly empty scene 1 standing
// for gameplay. Tests call the panel's handlers directly or send clicks and keys through the test
// world, then check the store, the files and the visible objects.
struct SettingTest : PersonalTest {
    void SetUp() override {
        // Has to come first: it creates the AdmobManager whose flag the next line sets.
        PersonalTest::SetUp();
        AdmobManager::instance->admodSetup.canShowAvt = true;  // the remote default: show photos
        World& w = tw.world();
        // The builder runs on every load of the menu, so each reload tries to make another panel.
        // The first one has to survive and stay the only one.
        w.RegisterScene(0, "MainMenu", [](World& world) { BuildSettingsPanel(world); });
        w.RegisterScene(1, "GamePlay", [](World& world) { world.CreateObject("level"); });
        w.LoadSceneNow(0);
        tw.Frames(2);
        // The scene load destroyed the fixture's canvas with the other root objects: a new one
        // for the images the tests make.
        canvas = w.CreateObject("Canvas")->AddComponent<Canvas>();
        canvas->gameObject().AddComponent<RectTransform>();
        panel = Setting::instance.get();
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override {
        // The instance is static. Cleared here, it cannot hand this test's panel to the next
        // SetUp, which reads the pointer back.
        Setting::instance = nullptr;
        PersonalTest::TearDown();
    }
    // Plain labels can carry the same slot, so the Button on the object is what singles out the
    // editor's entry. Gives null when no such object exists.
    GetName* EditorButton(Avatar slot) {
        for (GetName* g : tw.world().FindObjectsOfType<GetName>(true))
            if (g->avatars == slot && g->GetComponent<Button>()) return g;
        return nullptr;
    }
    Setting* panel = nullptr;
};

TEST_F(SettingTest, OnePanelLivesForTheWholeRun) {
    // LoadScene only requests the change, so frames have to run before the result can be checked,
    // unlike LoadSceneNow in SetUp.
    tw.world().LoadScene(0);
    tw.Frames(3);
    EXPECT_EQ(Setting::instance.get(), panel);
    int panels = 0;
    for (Setting* s : tw.world().FindObjectsOfType<Setting>(true)) panels += s ? 1 : 0;
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(panel->avatarPickers.size(), 11u);
}

TEST_F(SettingTest, SettingsResetKeepsProgressAndTurnsPhotosOffExplicitly) {
    // With girl 3 stored, the rename below must write G3_NAME and leave G1_NAME absent.
    Prefs::SetInt("GIRL_TYPE", 3);
    Prefs::SetInt("LEVEL_1", 7);
    Prefs::SetInt("HEAD_SUM_1", 300);
    Prefs::SetInt("LEVEL_3", 4);
    panel->namesCheckGirl->SetText("Lan");
    panel->OnReNamesGir();
    EXPECT_EQ(Prefs::GetString("G3_NAME"), "Lan");
    EXPECT_FALSE(Prefs::HasKey("G1_NAME"));
    KemoraData::SetSound(false);
    // The first, sixth and seventh arguments select the layout entry, and the getters take the
    // same three. The entry (true, false, 0) is cleared by the reset, while (false, false, 1)
    // keeps its 0.4.
    KemoraData::SetDataAvatar(true, 0.3f, 1, 1, 1, false, 0);
    KemoraData::SetDataAvatar(false, 0.4f, 2, 2, 1, false, 1);
    Write("myAvatar.png", testimg::Png(testimg::Face(8, 8)));
    Write("CoupleGirlAvatar.png", testimg::Png(testimg::Face(8, 8)));

    panel->OnReSetting();
    tw.Step(1.0);
    EXPECT_EQ(tw.world().activeSceneName(), "MainMenu");
    EXPECT_EQ(Prefs::GetInt("LEVEL_1"), 7);
    EXPECT_EQ(Prefs::GetInt("HEAD_SUM_1"), 300);
    EXPECT_EQ(Prefs::GetInt("LEVEL_3"), 4);
    EXPECT_EQ(Prefs::GetInt("GIRL_TYPE"), 3);
    // The key must exist and not merely read as 0: an absent key falls back to the remote default,
    // which is on here, and photos would show again.
    ASSERT_TRUE(Prefs::HasKey("AVATAR_SHOW"));
    EXPECT_EQ(Prefs::GetInt("AVATAR_SHOW"), 0);
    EXPECT_FALSE(KemoraData::IsAvatarShow());  // even though the remote default is on
    EXPECT_EQ(Prefs::GetString("G3_NAME"), "");
    EXPECT_TRUE(KemoraData::IsSoundOn());
    EXPECT_EQ(KemoraData::GetSacale(true, false, 0), 0.0f);
    EXPECT_EQ(KemoraData::GetlIMIT(true, false, 0), 0);
    EXPECT_FLOAT_EQ(KemoraData::GetSacale(false, false, 1), 0.4f);  // side characters keep theirs
    EXPECT_FALSE(fs::exists(DataDir::File("myAvatar.png")));
    EXPECT_FALSE(fs::exists(DataDir::File("CoupleGirlAvatar.png")));
}

// Unlike the settings reset, this one leaves no key at all, so even the photo switch is absent
// afterwards and the remote default decides.
TEST_F(SettingTest, FullResetErasesEveryKeyAndPhoto) {
    Prefs::SetInt("LEVEL_2", 12);
    Prefs::SetString("Language", "English");
    KemoraData::SetAvatarShow(false);
    Write("G2Avatar.png", testimg::Png(testimg::Face(8, 8)));
    panel->LoadSetup(false);
    panel->OnReSettingAll();
    // At 0.2 s the reset is still under way and its cover object is showing. The further 3 s let
    // it finish, after which the cover and the settings panel are both hidden.
    tw.Step(0.2);
    EXPECT_TRUE(panel->faldOnDelete->activeSelf());
    tw.Step(3.0);
    EXPECT_EQ(Setting::instance.get(), panel);  // it ran on across the menu reload
    EXPECT_EQ(Prefs::Count(), 0u);
    EXPECT_FALSE(Prefs::HasKey("AVATAR_SHOW"));
    EXPECT_TRUE(KemoraData::IsAvatarShow());  // back to the remote default
    EXPECT_FALSE(fs::exists(DataDir::File("G2Avatar.png")));
    EXPECT_FALSE(panel->faldOnDelete->activeSelf());
    EXPECT_FALSE(panel->settingPanel->activeSelf());
}

// The stored values are what the store must hold after Load. A 5 or a 2 means the seeded head or
// level was left alone.
struct LoaderCase {
    const char* head;
    const char* level;
    int storedHead, storedLevel;
    bool menuLoaded;
};

class ProgressLoader : public SettingTest, public ::testing::WithParamInterface<LoaderCase> {};

TEST_P(ProgressLoader, StopsAtTheFirstTextThatIsNotANumber) {
    const LoaderCase c = GetParam();
    Prefs::SetInt("HEAD_SUM_1", 5);
    Prefs::SetInt("LEVEL_1", 2);
    // Starting from GamePlay makes the last check meaningful: the menu can be active only if Load
    // went there.
    tw.world().LoadScene(1);
    tw.Frames(2);
    panel->head->SetText(c.head);
    panel->level->SetText(c.level);
    // The head is handled before the level, and each is stored as soon as it parses. With "800"
    // and "abc" the head becomes 800, the level stays 2 and the scene does not change.
    panel->Load();
    tw.Frames(2);
    EXPECT_EQ(Prefs::GetInt("HEAD_SUM_1"), c.storedHead);
    EXPECT_EQ(Prefs::GetInt("LEVEL_1"), c.storedLevel);
    EXPECT_EQ(tw.world().activeSceneName(), c.menuLoaded ? "MainMenu" : "GamePlay");
}

// Empty text and trailing letters both count as not a number, so "12x" is refused whole and not
// read as 12. A minus sign is accepted: "-40" and "33" are both stored and the menu loads.
INSTANTIATE_TEST_SUITE_P(Texts, ProgressLoader,
                         ::testing::Values(LoaderCase{"abc", "9", 5, 2, false},
                                           LoaderCase{"800", "abc", 800, 2, false},
                                           LoaderCase{"800", "", 800, 2, false},
                                           LoaderCase{"12x", "9", 5, 2, false},
                                           LoaderCase{"-40", "33", -40, 33, true}));

// The slider is named by a pointer to member because the cases are built before any panel exists.
// The test applies it to the panel of the moment.
struct VolumeCase {
    Ref<Slider> Setting::*slider;
    const char* key;
    int bus;
};

class Volumes : public SettingTest, public ::testing::WithParamInterface<VolumeCase> {
protected:
    void TearDown() override {
        // The mixer is shared by the whole process, so every bus goes back to full volume. The
        // next case expects the buses it does not touch to be at 1.0.
        for (int b = 0; b < kBusCount; ++b) AudioSystem::mixer().SetBusVolume(b, 1.0f);
        SettingTest::TearDown();
    }
};

TEST_P(Volumes, ASliderIsStoredAndHeardAtOnceAndComesBackAtTheNextStart) {
    const VolumeCase c = GetParam();
    panel->OpenSoundPage();
    tw.Frames(1);
    Slider* slider = (panel->*c.slider).get();
    ASSERT_TRUE(slider && slider->gameObject().activeInHierarchy());
    EXPECT_FLOAT_EQ(slider->value(), 100.0f) << "a fresh install plays at full volume";
    // The slider runs in percent and the mixer in fractions: 30 is stored as the integer 30 and
    // heard as 30 / 100 = 0.3.
    slider->SetValue(30);  // as the slider's drag sets it
    EXPECT_EQ(Prefs::GetInt(c.key), 30);
    EXPECT_FLOAT_EQ(AudioSystem::mixer().busVolume(c.bus), 0.3f);
    // The other groups must not move, which catches a slider wired to the wrong bus.
    for (int b = 0; b < kBusCount; ++b)
        if (b != c.bus) {
            EXPECT_FLOAT_EQ(AudioSystem::mixer().busVolume(b), 1.0f) << "group " << b;
        }
    // The next start: the store read back, the mixer fresh.
    const std::string path = Prefs::path();
    Prefs::Close();
    Prefs::Open(path);
    // Back at full volume, the bus can reach 0.3 again only if Apply reads the stored 30.
    AudioSystem::mixer().SetBusVolume(c.bus, 1.0f);
    SoundVolumes::Apply();
    EXPECT_FLOAT_EQ(AudioSystem::mixer().busVolume(c.bus), 0.3f);
    panel->OpenSoundPage();
    EXPECT_FLOAT_EQ(slider->value(), 30.0f);
}

INSTANTIATE_TEST_SUITE_P(Groups, Volumes,
                         ::testing::Values(VolumeCase{&Setting::sliderMusic, "VOLUME_MUSIC", kBusMusic},
                                           VolumeCase{&Setting::sliderEffects, "VOLUME_SFX", kBusEffects},
                                           VolumeCase{&Setting::sliderVoices, "VOLUME_VOICE", kBusVoices}));

// Matching depends on case: "Boy_TALK" is a voice, while "boy_talk" is not recognised and falls to
// the effects with every other name tried here.
TEST_F(SettingTest, TalkingSoundsAreVoicesAndTheRestEffects) {
    for (const char* talk : {"GERL_TALK", "Boy_TALK", "Boy_TALK1"})
        EXPECT_EQ(SoundVolumes::BusOf(talk), kBusVoices) << talk;
    for (const char* fx : {"SHOW_HEAD", "MINIGAME_FALL", "boy_talk"})
        EXPECT_EQ(SoundVolumes::BusOf(fx), kBusEffects) << fx;
}

TEST_F(SettingTest, LanguageButtonsTintTheChosenOneAndStoreItsName) {
    ASSERT_GE(panel->Languages.size(), 2u);
    // The button's object name doubles as the stored value and the language name, so renaming the
    // object changes what is saved.
    BtnLanguage* second = panel->Languages[1].get();
    second->SetLanguage();
    EXPECT_EQ(Prefs::GetString("Language"), second->gameObject().name);
    EXPECT_EQ(Localization::currentLanguage(), second->gameObject().name);
    // The chosen language wears the theme's selected face, the others its idle face.
    EXPECT_EQ(second->background->color, theme::kPrimary);
    EXPECT_EQ(panel->Languages[0]->background->color, theme::kSecondary);
    // Choosing back the first button checks that the tint moves both ways and the earlier choice
    // loses it.
    panel->Languages[0]->SetLanguage();
    EXPECT_EQ(second->background->color, theme::kSecondary);
    EXPECT_EQ(panel->Languages[0]->background->color, theme::kPrimary);
}

// --- the resets ask first -----------------------------------------------------------------

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Searches hidden buttons as well and returns the first match, or null if there is none.
Button* ButtonNamed(World& w, const std::string& name) {
    for (Button* b : w.FindObjectsOfType<Button>(true))
        if (b->gameObject().name == name) return b;
    return nullptr;
}

enum class CancelBy { Button, Escape, Enter };

struct ResetCase {
    const char* button;  // the reset button's object name
    CancelBy cancel;
};

// The reset is reached by clicking buttons, so the question is tested along the path a player
// takes and not by calling the reset handlers.
class ResetAsks : public SettingTest, public ::testing::WithParamInterface<ResetCase> {
protected:
    // A player with progress, names, a photo and a saved store.
    void Fill() {
        Prefs::SetInt("GIRL_TYPE", 2);
        Prefs::SetInt("LEVEL_2", 9);
        Prefs::SetInt("HEAD_SUM_2", 420);
        Prefs::SetString("MY_NAME", "Minh");
        Prefs::SetString("G2_NAME", "Lan");
        // Saved now so that a store file exists for the byte comparison.
        ASSERT_TRUE(Prefs::Save());
        photo = Write("myAvatar.png", testimg::Png(testimg::Face(8, 8)));
        // Opens the general page, where the reset buttons are, and the frame after it lets the
        // page settle before a click.
        panel->LoadSetup(false);
        tw.Frames(1);
    }
    void Press(const std::string& name) {
        Button* b = ButtonNamed(tw.world(), name);
        // A failed ASSERT leaves only this helper, not the calling test, though the test is still
        // marked as failed.
        ASSERT_NE(b, nullptr) << name;
        tw.Click(*b->targetGraphic);
    }
    std::string photo;
};

TEST_P(ResetAsks, CancelKeepsTheStoreAndPhotosByteForByte) {
    const ResetCase c = GetParam();
    Fill();
    // Taken before the button is pressed, so a write caused by merely opening the question would
    // show up too.
    const std::string prefsBefore = Bytes(Prefs::path()), photoBefore = Bytes(photo);
    Press(c.button);
    ASSERT_TRUE(panel->ConfirmOpen()) << c.button << " asks first";
    EXPECT_FALSE(panel->confirmBody->text.empty()) << "it says what will be lost";
    switch (c.cancel) {
        case CancelBy::Button: Press("Button ConfirmCancel"); break;
        case CancelBy::Escape: tw.PressKey(Key::Escape); break;
        case CancelBy::Enter: tw.PressKey(Key::Return); break;  // the safe choice is the default
    }
    // Long enough for a reset started by mistake to do its damage before the files are compared.
    // The full reset is given about the same time when it is meant to run.
    tw.Step(3.0);
    EXPECT_FALSE(panel->ConfirmOpen());
    EXPECT_TRUE(panel->settingPanel->activeSelf()) << "cancelling closes the question only";
    EXPECT_EQ(Bytes(Prefs::path()), prefsBefore);
    EXPECT_EQ(Bytes(photo), photoBefore);
    EXPECT_EQ(Prefs::GetInt("LEVEL_2"), 9);
    EXPECT_EQ(Prefs::GetString("MY_NAME"), "Minh");
}

// Each reset is cancelled once with its button, and the two keys are shared out: Escape on the
// settings reset, Enter on the full one.
INSTANTIATE_TEST_SUITE_P(Buttons, ResetAsks,
                         ::testing::Values(ResetCase{"Button Đặt lại cài đặt", CancelBy::Button},
                                           ResetCase{"Button Đặt lại cài đặt", CancelBy::Escape},
                                           ResetCase{"Button Xoá toàn bộ", CancelBy::Button},
                                           ResetCase{"Button Xoá toàn bộ", CancelBy::Enter}));

// Uses the parameterised fixture for its helpers only. There is no parameter in a plain TEST_F, so
// GetParam must not be called here.
TEST_F(ResetAsks, OkOnTheSettingsResetKeepsProgressAndSaysSo) {
    Fill();
    Press("Button Đặt lại cài đặt");
    Press("Button ConfirmOk");
    EXPECT_TRUE(panel->noticePanel->activeSelf());
    // The Vietnamese text is the lookup key, so both sides go through the same translation and the
    // check holds in whatever language is current.
    EXPECT_EQ(panel->noticeText->text, Localization::Get("Đã đặt lại cài đặt. Tiến độ câu chuyện vẫn còn."));
    tw.Step(1.0);
    EXPECT_EQ(tw.world().activeSceneName(), "MainMenu");
    EXPECT_EQ(Prefs::GetInt("LEVEL_2"), 9);
    EXPECT_EQ(Prefs::GetInt("HEAD_SUM_2"), 420);
    EXPECT_EQ(Prefs::GetString("MY_NAME"), "");
    EXPECT_EQ(Prefs::GetString("G2_NAME"), "");
    EXPECT_FALSE(fs::exists(photo));
    // Four seconds in all since OK was pressed, by which time the notice has hidden itself.
    tw.Step(3.0);
    EXPECT_FALSE(panel->noticePanel->activeSelf()) << "the notice goes away by itself";
}

TEST_F(ResetAsks, OkOnTheFullResetErasesEverythingAndSaysSo) {
    Fill();
    Press("Button Xoá toàn bộ");
    EXPECT_EQ(Prefs::GetInt("LEVEL_2"), 9) << "nothing is erased before OK";
    Press("Button ConfirmOk");
    tw.Step(3.0);
    EXPECT_EQ(Prefs::Count(), 0u);
    EXPECT_FALSE(fs::exists(photo));
    EXPECT_EQ(panel->noticeText->text, Localization::Get("Đã xoá toàn bộ dữ liệu."));
}

TEST_F(SettingTest, ProgressLoaderShowsOnlyWithDeveloperTools) {
    for (bool dev : {false, true}) {
        Setting::devTools = dev;
        // The flag is applied when the panel opens, so it has to be set before each LoadSetup. The
        // fields are checked in the hierarchy because a hidden parent would hide them too.
        panel->LoadSetup(false);
        EXPECT_EQ(panel->head->gameObject().activeInHierarchy(), dev);
        EXPECT_EQ(panel->level->gameObject().activeInHierarchy(), dev);
    }
    // The flag is static and would otherwise stay on for the tests that follow.
    Setting::devTools = false;
}

// Each press does one thing: the first closes the question, the second the settings, the third
// opens the quit panel and the fourth closes it.
TEST_F(SettingTest, EscapeClosesTheTopPanelFirst) {
    panel->LoadSetup(false);
    panel->AskReSettingAll();
    tw.PressKey(Key::Escape);
    EXPECT_FALSE(panel->ConfirmOpen());
    EXPECT_TRUE(panel->settingPanel->activeSelf());
    EXPECT_FALSE(panel->exitPanel->activeSelf());
    tw.PressKey(Key::Escape);
    EXPECT_FALSE(panel->settingPanel->activeSelf());
    EXPECT_FALSE(panel->exitPanel->activeSelf()) << "closing settings does not ask to quit";
    tw.PressKey(Key::Escape);
    EXPECT_TRUE(panel->exitPanel->activeSelf());
    tw.PressKey(Key::Escape);
    EXPECT_FALSE(panel->exitPanel->activeSelf());
}

TEST_F(SettingTest, NamesAreCutToTheirFieldsOnEntry) {
    panel->LoadSetup(false);
    tw.Frames(1);
    for (InputField* field : {panel->namesCheck.get(), panel->namesCheckGirl.get()}) {
        ASSERT_GT(field->characterLimit, 0);
        field->SetText("");
        field->OnPointerClick();  // the field takes the typing
        // The text has 32 characters, so a field with a limit up to that must fill exactly. Its
        // accented letters take several bytes each, which shows whether the limit counts
        // characters or bytes.
        field->gameObject().world().input().TypeText("Nguyễn Thị Minh Khai Phương Thảo");
        tw.Frames(1);
        size_t chars = 0;
        // Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. The
        // letter "ễ" is E1 BB 85, and only E1 is counted.
        for (unsigned char c : field->text()) chars += (c & 0xC0) != 0x80;
        EXPECT_EQ(chars, size_t(field->characterLimit)) << field->text();
        // Releases the field before the loop clicks the next one and types again.
        field->Deactivate();
    }
}

// The page is checked both by its objects and by its tab colours, since either could change
// without the other.
TEST_F(SettingTest, RenameSaysItWasSavedAndStaysOnItsPage) {
    panel->LoadSetup(false);
    panel->namesCheck->SetText("Minh");
    panel->OnReNames();
    EXPECT_EQ(Prefs::GetString("MY_NAME"), "Minh");
    EXPECT_TRUE(panel->seting->activeSelf());
    EXPECT_FALSE(panel->avatar->activeSelf());
    EXPECT_TRUE(panel->noticePanel->activeSelf());
    EXPECT_EQ(panel->tabGeneral->color, theme::kPrimary);
    EXPECT_EQ(panel->tabAvatar->color, theme::kSecondary);
}

// --- the language at start -----------------------------------------------------------------

struct StartLanguageCase {
    const char* stored;  // under "Language"; "" for a fresh install
    const char* locale;  // LANG
    const char* expected;
};

// The environment and the current language belong to the whole process, so both are restored for
// the tests that follow.
class StartLanguage : public SettingTest, public ::testing::WithParamInterface<StartLanguageCase> {
protected:
    void TearDown() override {
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        unsetenv("LANG");
        Localization::SetLanguage("Vietnamese");
        SettingTest::TearDown();
    }
};

TEST_P(StartLanguage, StoredChoiceElseTheSystemLocale) {
    const StartLanguageCase c = GetParam();
    // LC_ALL and LC_MESSAGES outrank LANG, so they are removed to make sure the case's locale is
    // the one that counts.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", c.locale, 1);
    // An empty entry leaves the key absent, as on a fresh install, and does not store an empty
    // string.
    if (*c.stored) Prefs::SetString("Language", c.stored);
    ASSERT_TRUE(Prefs::Save());
    // The next start: the store read back from its file, the tables at their first language.
    const std::string path = Prefs::path();
    Prefs::Close();
    Prefs::Open(path);
    Localization::SetLanguage(Localization::languages().front().name);
    RestoreLanguage();
    EXPECT_EQ(Localization::currentLanguage(), c.expected);
}

// A stored language that is known wins over the locale. "Klingon" is not, so vi_VN decides and
// gives Vietnamese. Without a stored choice, "vi" with or without a region gives Vietnamese, while
// en_GB and C give English.
INSTANTIATE_TEST_SUITE_P(Cases, StartLanguage,
                         ::testing::Values(StartLanguageCase{"English", "vi_VN.UTF-8", "English"},
                                           StartLanguageCase{"Vietnamese", "en_US.UTF-8", "Vietnamese"},
                                           StartLanguageCase{"", "vi_VN.UTF-8", "Vietnamese"},
                                           StartLanguageCase{"", "vi", "Vietnamese"},
                                           StartLanguageCase{"", "en_GB.UTF-8", "English"},
                                           StartLanguageCase{"", "C.UTF-8", "English"},
                                           StartLanguageCase{"Klingon", "vi_VN", "Vietnamese"}));

TEST_F(SettingTest, ALanguageChosenOnTheButtonIsTheLanguageOfTheNextStart) {
    setenv("LANG", "vi_VN.UTF-8", 1);
    for (auto& b : panel->Languages)
        if (b && b->gameObject().name == "English") b->SetLanguage();
    const std::string path = Prefs::path();
    Prefs::Close();
    Prefs::Open(path);
    // Both the current language and LANG now say Vietnamese, so English can come only from the
    // choice the button stored.
    Localization::SetLanguage("Vietnamese");
    RestoreLanguage();
    EXPECT_EQ(Localization::currentLanguage(), "English");
    // Undone here because this test runs on SettingTest, whose TearDown touches neither the
    // environment nor the language.
    unsetenv("LANG");
    Localization::SetLanguage("Vietnamese");
}

TEST_F(SettingTest, EscapeAsksToQuitInTheMenuOnly) {
    tw.PressKey(Key::Escape);
    EXPECT_TRUE(panel->exitPanel->activeSelf());
    // The panel lives on across the scene change, so a quit question left open would still be
    // active in GamePlay and spoil the last check.
    panel->exitPanel->SetActive(false);
    tw.world().LoadScene(1);
    tw.Frames(2);
    tw.PressKey(Key::Escape);
    EXPECT_FALSE(panel->exitPanel->activeSelf());
}

TEST_F(SettingTest, EditorOpensAtTheBaseLayoutAndSavesPaPaUnderItsOwnSlot) {
    KemoraData::SetAvatarShow(true);
    panel->LoadSetup(true);
    GetName* papa = EditorButton(Avatar::PaPa);
    ASSERT_NE(papa, nullptr);
    panel->OnLoadAvatarSetup(papa);
    // PaPa is edited on a billboard of his own, and otherCrt 6 is the number that goes with him.
    ASSERT_EQ(panel->avatarBillboard.get(), panel->avatarBillboardPaPa.get());
    EXPECT_EQ(panel->otherCrt, 6);
    RectTransform* holder = panel->avatarBillboard->photoHolder();
    // The sliders hold offsets from this base layout, not absolute values. With nothing saved they
    // stand at 0 and the holder sits exactly at the base.
    EXPECT_NEAR(holder->transform().localScale.x, 1.32f, 1e-6);
    EXPECT_NEAR(holder->anchoredPosition.x, -3.679531f, 1e-6);
    EXPECT_NEAR(holder->anchoredPosition.y, 1.907f, 1e-6);
    EXPECT_TRUE(panel->limit->isOn());
    EXPECT_EQ(panel->sliderScale->value(), 0.0f);

    // Each change shows at once, before saving: the scale becomes 1.32 + 0.5 = 1.82 and y becomes
    // 1.907 - 2.0 = -0.093.
    panel->sliderScale->SetValue(0.5f);
    panel->sliderX->SetValue(1.0f);
    panel->sliderY->SetValue(-2.0f);
    panel->limit->SetIsOn(false);
    EXPECT_NEAR(holder->transform().localScale.x, 1.82f, 1e-6);
    EXPECT_NEAR(holder->anchoredPosition.y, 1.907f - 2.0f, 1e-6);
    panel->OnSaveAvatarSetup();
    EXPECT_FLOAT_EQ(Prefs::GetFloat("AVATAR_SCALE_PaPa"), 0.5f);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("AVATAR_XX_PaPa"), 1.0f);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("AVATAR_YY_PaPa"), -2.0f);
    // The stored number is the reverse of the toggle: switched off it is saved as 1, and 0, which
    // is also what a reset leaves, goes with the toggle being on.
    EXPECT_EQ(Prefs::GetInt("AVATAR_LIMIT_PaPa"), 1);
    // Saving for PaPa must not spill into the layout stored under MAN.
    EXPECT_FALSE(Prefs::HasKey("AVATAR_SCALE_MAN"));
    // Saved at once: a fresh read of the file has it.
    ASSERT_TRUE(Prefs::FromJson(testimg::ReadFile(Prefs::path()).empty() ? "{}" : std::string(
        [&] { auto b = testimg::ReadFile(Prefs::path()); return std::string(b.begin(), b.end()); }())));
    EXPECT_FLOAT_EQ(Prefs::GetFloat("AVATAR_SCALE_PaPa"), 0.5f);
}

TEST_F(SettingTest, TheGirlsLayoutIsSharedByAllThreeGirls) {
    KemoraData::SetAvatarShow(true);
    // The stored girl is 2 while the button belongs to G1Avatar, so the edit goes through one
    // girl's button with another girl chosen.
    Prefs::SetInt("GIRL_TYPE", 2);
    GetName* girl = EditorButton(Avatar::G1Avatar);
    ASSERT_NE(girl, nullptr);
    panel->OnLoadAvatarSetup(girl);
    EXPECT_EQ(panel->avatarBillboard.get(), panel->avatarBillboardGirl.get());
    EXPECT_TRUE(panel->girl->activeSelf());
    EXPECT_FALSE(panel->man->activeSelf());
    panel->sliderX->SetValue(-1.5f);
    panel->OnSaveAvatarSetup();
    // Saving also closes the preview that opening the editor had shown.
    EXPECT_FALSE(panel->girl->activeSelf());
    for (int stored : {1, 2, 3}) {
        // The value read back must be -1.5 whichever girl is stored, which proves the layout key
        // does not depend on GIRL_TYPE.
        Prefs::SetInt("GIRL_TYPE", stored);
        EXPECT_FLOAT_EQ(KemoraData::GetXX(true, false, 0), -1.5f) << stored;
    }
    EXPECT_FALSE(Prefs::HasKey("AVATAR_XX_MAN"));
    EXPECT_FALSE(Prefs::HasKey("AVATAR_XX_ALON"));
}

TEST_F(SettingTest, RenamingAndTheGirlsPhotoFollowTheStoredGirl) {
    Prefs::SetInt("GIRL_TYPE", 3);
    // The empty attempt comes first, while MY_NAME is still absent, so that a missing key proves
    // nothing was written.
    panel->namesCheck->SetText("");
    panel->OnReNames();
    EXPECT_FALSE(Prefs::HasKey("MY_NAME"));  // an empty name does nothing
    panel->namesCheck->SetText("Minh");
    panel->OnReNames();
    EXPECT_EQ(panel->textNames->text, "Minh");
    EXPECT_FALSE(panel->avatar->activeSelf()) << "the rename stays on the general page";

    // The uneven 21 x 13 size identifies the file: the portrait can have it only if the stored
    // girl 3 led to G3Avatar.png.
    Write("G3Avatar.png", testimg::Png(testimg::Face(21, 13)));
    Image* im = MakeImage("portrait");
    panel->LoadGirAvatar(im);
    EXPECT_EQ(SizeOf(im), glm::ivec2(21, 13));
}

}  // namespace
}  // namespace kemora
