// Settings operations; the panel's widgets are built by scenes/personal/SettingsPanel.
#include "game/personal/Setting.h"

#include <charconv>
#include <filesystem>

#include "engine/core/DataDir.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/core/FrameEvents.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Theme.h"
#include "game/menu/GirlSetup.h"
#include "game/menu/GirObject.h"
#include "game/menu/MainMenu.h"
#include "game/personal/AvatarBillboard.h"
#include "game/personal/AvatarPicker.h"
#include "game/personal/BtnLanguage.h"
#include "game/personal/GetName.h"
#include "game/personal/SelfVoice.h"
#include "game/dialogue/TextLook.h"
#include "game/progress/AvatarSlots.h"
#include "game/progress/GirlKeys.h"
#include "game/progress/KemoraData.h"
#include "game/progress/OwnedSprite.h"
#include "game/sound/SoundManager.h"
#include "game/sound/SoundVolumes.h"
#include "game/story/GameManager.h"
#include "game/story/Player.h"

namespace kemora {

Ref<Setting> Setting::instance;
bool Setting::devTools = false;
// -1 means no request; OnFullscreen writes 1 for fullscreen or 0 for windowed.
int Setting::fullscreenRequest = -1;
// Tried on Escape in the main menu. Returning true means it dealt with the key, so the exit
// question stays closed; an unset function counts as false.
std::function<bool()> Setting::closeMenuPanel;

namespace {

// A whole decimal integer (optional sign, digits, nothing else) that fits 32 bits.
bool ParseDecimal(const std::string& text, int32_t& out) {
    // from_chars accepts a minus but no plus, so a leading plus is skipped by hand. "12a" fails
    // because parsing stops before the end, "3000000000" because it overflows 32 bits, and "+"
    // because no digits remain.
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && end == last && first != last;
}

// Ignores an unset object, so the handlers below can switch panels that a given scene did not
// build.
void SetActive(const Ref<GameObject>& o, bool on) {
    if (o) o->SetActive(on);
}

void ApplyHeadSwitch(const Ref<GameObject>& character) {
    if (!character) return;
    if (kemora::Player* p = character->GetComponent<kemora::Player>()) p->OnsLoaded();
}

}  // namespace

// The first panel becomes the instance and outlives scene loads. A later copy only marks itself
// for destruction and still exists until the frame ends, which is why Start and Update compare
// themselves with the instance as well.
void Setting::Awake() {
    if (instance && instance.get() != this) {
        // The copy a reloaded menu scene brings.
        world().Destroy(&gameObject());
        return;
    }
    instance = this;
    world().DontDestroyOnLoad(&gameObject());
}

void Setting::Start() {
    if (instance.get() != this) return;  // the reloaded menu's copy, gone at the frame's end
    Languages.clear();
    // Only direct children of the list are looked at; SetLanguage later walks the buttons gathered
    // here.
    if (conten)
        for (Transform* child : conten->transform().children())
            if (BtnLanguage* b = child->gameObject().GetComponent<BtnLanguage>()) Languages.push_back(b);
    if (SoundManager::instance) SoundManager::instance->SetBGsound(KemoraData::IsSoundOn());
    // OnLoadAvatarSetup goes through this list to hide characters and to find a side character's
    // billboard, so a new billboard must be added here to be editable.
    avatarslIST = {avatarBillboardMan,        avatarBillboardGirl,     avatarBillboardAlonMan,
                   avatarBillboardCoupleGirl, avatarBillboardCoupleMan, avatarBillboardFatWoman,
                   avatarBillboardWaitress,   avatarBillboardMaMa,     avatarBillboardPaPa};
}

void Setting::Update() {
    // The reloaded menu's copy lives one frame before it goes: only the live panel takes keys
    // (else one Escape would close two panels at once).
    if (instance.get() != this) return;
    InputState& in = world().input();
    // Escape closes the panel on top, one step at a time; only with nothing of ours open does it
    // ask to quit (in the main menu). A key that closed a panel is used up, so what lies under
    // the panel (a level's pause panel) does not take it too.
    if (ConfirmOpen()) {
        // Return cancels as well as Escape, so the key does not accept a deletion. Both keys are
        // used up whichever was pressed, and nothing below runs while the question is open.
        if (in.GetKeyDown(Key::Escape) || in.GetKeyDown(Key::Return)) {
            ConfirmCancel();
            in.UseKey(Key::Escape);
            in.UseKey(Key::Return);
        }
        return;
    }
    if (!in.GetKeyDown(Key::Escape)) return;
    if (exitPanel && exitPanel->activeSelf()) {
        SetActive(exitPanel, false);
        in.UseKey(Key::Escape);
    } else if (settingPanel && settingPanel->activeSelf()) {
        SetActive(settingPanel, false);
        // The exit question is tested before the settings panel, so with both open the first
        // Escape closes the question and the second closes the settings.
        in.UseKey(Key::Escape);
    } else if (world().activeSceneName() == "MainMenu" && !(closeMenuPanel && closeMenuPanel())) {
        // Reached only in the main menu, after closeMenuPanel has had its chance to close
        // something.
        SetActive(exitPanel, true);
    }
}

bool Setting::ConfirmOpen() const { return confirmPanel && confirmPanel->activeSelf(); }

namespace {
void Say(const Ref<Text>& label, const std::string& term) {
    if (label) LocalizedText::Apply(*label, term);
}
}  // namespace

// Only records what was asked and shows the question. Nothing is erased until ConfirmOk reads
// pending_.
void Setting::AskReSetting() {
    pending_ = Pending::Settings;
    Say(confirmTitle, "Đặt lại cài đặt?");
    Say(confirmBody, "Tên, mọi ảnh đã chọn và vị trí ảnh trên đầu sẽ bị xoá. Tiến độ câu chuyện được giữ nguyên.");
    Say(confirmOkLabel, "Đặt lại");
    SetActive(confirmPanel, true);
}

void Setting::AskReSettingAll() {
    pending_ = Pending::All;
    Say(confirmTitle, "Xoá toàn bộ?");
    Say(confirmBody, "Tiến độ của cả ba câu chuyện, tim, tên, mọi ảnh và cài đặt sẽ bị xoá vĩnh viễn.");
    Say(confirmOkLabel, "Xoá hết");
    SetActive(confirmPanel, true);
}

void Setting::ConfirmCancel() {
    pending_ = Pending::None;
    SetActive(confirmPanel, false);
}

void Setting::ConfirmOk() {
    // Copied first because ConfirmCancel sets pending_ back to None; read afterwards, neither
    // branch would run. The reset also makes a second ConfirmOk do nothing.
    const Pending what = pending_;
    ConfirmCancel();
    if (what == Pending::Settings) {
        OnReSetting();
        ShowNotice("Đã đặt lại cài đặt. Tiến độ câu chuyện vẫn còn.");
    } else if (what == Pending::All) {
        OnReSettingAll();
        ShowNotice("Đã xoá toàn bộ dữ liệu.");
    }
}

void Setting::ShowNotice(const std::string& term) {
    Say(noticeText, term);
    SetActive(noticePanel, true);
    // Each notice takes a new serial, and its timer hides the panel only if no newer notice came.
    // With notices at 0 s and 2 s, the first timer wakes at 3 s, sees serial 2 instead of 1 and
    // leaves the panel; the second hides it at 5 s.
    const int serial = ++noticeSerial_;
    // self and serial are parameters, not captures: parameters are copied into the coroutine's
    // frame, while captures would die with the temporary lambda before the wait ends.
    StartCoroutine([](Setting* self, int serial) -> Routine {
        co_await WaitRealtime(3.0);
        if (self->noticeSerial_ == serial) SetActive(self->noticePanel, false);
    }(this, serial));
}

void Setting::Quit() { world().RequestQuit(); }

// Opens the panel on the avatar page or the general page and refills it from the stored values.
// The toggles are set without notifying, so that showing a value does not run the handler that
// stores it.
void Setting::LoadSetup(bool isAvatarShow) {
    SetActive(settingPanel, true);
    if (layoutForTextSize) layoutForTextSize();
    if (toggleSound) toggleSound->SetIsOnWithoutNotify(KemoraData::IsSoundOn());
    if (toggleAvt) toggleAvt->SetIsOnWithoutNotify(KemoraData::IsAvatarShow());
    if (toggleFullscreen) toggleFullscreen->SetIsOnWithoutNotify(Prefs::GetInt(kFullscreenKey) != 0);
    if (textNames) textNames->text = KemoraData::MyNameShown();
    if (textNamesYourGirl) textNamesYourGirl->text = KemoraData::GetNames();
    SetActive(seting, !isAvatarShow);
    SetActive(avatar, isAvatarShow);
    SetActive(soundPage, false);
    if (tabGeneral) tabGeneral->color = isAvatarShow ? theme::kSecondary : theme::kPrimary;
    if (tabAvatar) tabAvatar->color = isAvatarShow ? theme::kPrimary : theme::kSecondary;
    if (tabSound) tabSound->color = theme::kSecondary;
    SetActive(devRow, devTools);
    const bool show = KemoraData::IsAvatarShow();
    for (auto& o : editAVT) SetActive(o, show);
}

// LoadSetup must come first: it shows the general page, hides the sound page and colours the tabs,
// and the lines after it undo that for the sound page.
void Setting::OpenSoundPage() {
    LoadSetup(false);
    SetActive(seting, false);
    SetActive(soundPage, true);
    if (tabGeneral) tabGeneral->color = theme::kSecondary;
    if (tabSound) tabSound->color = theme::kPrimary;
    if (sliderMusic) sliderMusic->SetValueWithoutNotify(float(SoundVolumes::Get(VolumeKind::Music)));
    if (sliderEffects) sliderEffects->SetValueWithoutNotify(float(SoundVolumes::Get(VolumeKind::Effects)));
    if (sliderVoices) sliderVoices->SetValueWithoutNotify(float(SoundVolumes::Get(VolumeKind::Voices)));
    if (toggleContrast) toggleContrast->SetIsOnWithoutNotify(textlook::HighContrast());
    if (toggleVoice) toggleVoice->SetIsOnWithoutNotify(SelfVoice::On());
    // 0 changes no size; it only lays out the page again and marks the button of the current size.
    OnTextSize(0);
}

void Setting::OnTextSize(int percent) {
    if (percent) textlook::SetSizePercent(percent);
    if (layoutForTextSize) layoutForTextSize();
    static constexpr int kSizes[] = {100, 125, 150};
    // Button i stands for kSizes[i], so the order in textSizeButtons matters: at 125 percent the
    // second button is lit. Buttons past the third are ignored.
    for (size_t i = 0; i < textSizeButtons.size() && i < 3; ++i)
        if (textSizeButtons[i])
            textSizeButtons[i]->color = kSizes[i] == textlook::SizePercent() ? theme::kPrimary : theme::kSecondary;
}

// A missing toggle counts as off, here and in the toggle handlers for voice, sound and avatar
// display.
void Setting::OnHighContrast() { textlook::SetHighContrast(toggleContrast && toggleContrast->isOn()); }

void Setting::OnSelfVoice() { SelfVoice::Set(toggleVoice && toggleVoice->isOn()); }

void Setting::OnVolumeChanged() {
    auto store = [](const Ref<Slider>& s, VolumeKind k) {
        // Rounds to the nearest whole volume, so 49.6 becomes 50. One handler serves all three
        // sliders, and the comparison keeps it from storing the two that did not move.
        if (s && int(s->value() + 0.5f) != SoundVolumes::Get(k)) SoundVolumes::Set(k, int(s->value() + 0.5f));
    };
    store(sliderMusic, VolumeKind::Music);
    store(sliderEffects, VolumeKind::Effects);
    store(sliderVoices, VolumeKind::Voices);
}

// Only leaves a request in the static; the stored setting is not written here.
void Setting::OnFullscreen() {
    if (toggleFullscreen) fullscreenRequest = toggleFullscreen->isOn() ? 1 : 0;
}

void Setting::SetupSound() {
    KemoraData::SetSound(toggleSound && toggleSound->isOn());
    // Reads the value back from the store, so it must follow SetSound.
    if (SoundManager::instance) SoundManager::instance->SetBGsound(KemoraData::IsSoundOn());
}

void Setting::OnSetAvatarShow() {
    const bool on = toggleAvt && toggleAvt->isOn();
    KemoraData::SetAvatarShow(on);
    for (auto& o : editAVT) SetActive(o, on);
}

// An empty field is ignored and the old name stays. LoadSetup is given the page now showing, so
// saving a name does not throw the player onto another tab.
void Setting::OnReNames() {
    if (!namesCheck || namesCheck->text().empty()) return;
    KemoraData::SetmyName(namesCheck->text());
    LoadSetup(avatar && avatar->activeSelf());
    ShowNotice("Đã lưu tên.");
}

void Setting::OnReNamesGir() {
    if (!namesCheckGirl || namesCheckGirl->text().empty()) return;
    KemoraData::SetGetNameGirl(namesCheckGirl->text());
    LoadSetup(avatar && avatar->activeSelf());
    ShowNotice("Đã lưu tên.");
}

void Setting::ChanGeGirlAvata() {
    switch (Prefs::GetInt("GIRL_TYPE")) {
        // A stored type of 0 is treated as the first girl.
        case 0:
        case 1: if (g1) g1->ChangeAvatar(); break;
        case 2: if (g2) g2->ChangeAvatar(); break;
        case 3: if (g3) g3->ChangeAvatar(); break;
        default: break;
    }
}

void Setting::SetLanguage() {
    for (auto& b : Languages)
        if (b) b->LoadLand();
    // Every open screen takes the new language at once: the themed labels, the girl cards and
    // the name labels.
    LocalizedText::RefreshAll(world());
    if (MainMenu::instance)
        for (auto& g : MainMenu::instance->girls)
            if (g) g->LoadOnmAin();
    for (GetName* g : world().FindObjectsOfType<GetName>(true))
        if (g) g->SetNAme();
    if (textNames) textNames->text = KemoraData::MyNameShown();
    if (textNamesYourGirl) textNamesYourGirl->text = KemoraData::GetNames();
}

// The image is handed the decoded sprite only on success; a missing or unreadable file leaves the
// present picture alone.
void Setting::LoadMyAvatar(Image* im) {
    if (!im) return;
    if (auto s = OwnedSprite::DecodeFile(DataDir::File("myAvatar.png"))) OwnedSprite::Give(im, std::move(s));
}

void Setting::LoadGirAvatar(Image* im) {
    if (!im) return;
    // A running level's girl comes from GameManager, otherwise from the store. The two values go
    // through different lookups and must not be swapped.
    const char* file = GameManager::instance ? AvatarSlots::GirlFileByType(GameManager::instance->girlType)
                                             : AvatarSlots::GirlFileByStored(Prefs::GetInt("GIRL_TYPE"));
    if (auto s = OwnedSprite::DecodeFile(DataDir::File(file))) OwnedSprite::Give(im, std::move(s));
}

// A missing field reads as empty text, which ParseDecimal rejects, so it ends in a warning and no
// scene load.
void Setting::Load() {
    int32_t value = 0;
    const std::string headText = head ? head->text() : std::string();
    if (!ParseDecimal(headText, value)) {
        Log::Warning("Load: not a number: " + headText);
        return;
    }
    KemoraData::SetHeadSum(value);
    const std::string levelText = level ? level->text() : std::string();
    if (!ParseDecimal(levelText, value)) {
        Log::Warning("Load: not a number: " + levelText);
        return;
    }
    KemoraData::SetLevel(value);
    world().LoadScene(0);
}

void Setting::OnReSetting() {
    KemoraData::SetSound(true);
    for (const GirlKeys& k : kGirlPrefKeys) Prefs::SetString(k.name, "");
    Prefs::SetString("MY_NAME", "");
    Prefs::SetInt("AVATAR_SHOW", 0);
    Prefs::Save();
    for (auto& p : avatarPickers)
        if (p) p->DeleteAvatar();
    // Zeros give back the base layout, because the editor adds kBaseScale, kBaseX and kBaseY to
    // the stored values, and a limit of 0 means the frame is on. The keys are built from the word,
    // such as AVATAR_SCALE_GIRL.
    for (const char* slot : {"GIRL", "MAN", "ALON"}) {
        const std::string word = slot;
        Prefs::SetFloat("AVATAR_SCALE_" + word, 0);
        Prefs::SetFloat("AVATAR_XX_" + word, 0);
        Prefs::SetFloat("AVATAR_YY_" + word, 0);
        Prefs::SetInt("AVATAR_LIMIT_" + word, 0);
    }
    // The layout keys are flushed with the next save; the scene change below follows soon.
    Prefs::Save();
    Invoke(0.5, [this] { LoadScene(); });
}

void Setting::OnReSettingAll() { StartCoroutine(ReSettingAll()); }

// Counted from the start: cover shown at 0 s, data erased at 0.5 s, scene load at about 1 s, cover
// and panel hidden at 1.5 s, menu canvas set at 2.5 s. It can run across the scene load because
// Awake keeps this object alive; changing one wait means checking the others.
Routine Setting::ReSettingAll() {
    SetActive(faldOnDelete, true);
    co_await Wait(0.5);
    Prefs::DeleteAll();
    Prefs::Save();
    // Erasing the store does not by itself change what is already in effect, so volumes and
    // self-voicing are applied again from the emptied store.
    SoundVolumes::Apply();
    SelfVoice::Restore();
    for (auto& p : avatarPickers)
        if (p) p->DeleteAvatar();
    Invoke(0.5, [this] { LoadScene(); });
    co_await Wait(1.0);
    SetActive(faldOnDelete, false);
    SetActive(settingPanel, false);
    co_await Wait(1.0);
    // The main menu has been reloaded: its canvas draws through the new scene's camera.
    if (MainMenu::instance)
        if (Canvas* c = MainMenu::instance->gameObject().GetComponent<Canvas>()) {
            // The canvas needs the camera of the newly loaded scene, so this waits until well
            // after LoadScene has run.
            c->renderMode = RenderMode::ScreenSpaceCamera;
            c->worldCamera = Camera::main();
        }
}

void Setting::LoadScene() {
    if (MainMenu::instance) MainMenu::instance->LoadData();
    world().LoadScene(0);
}

// --- avatar layout editor ---------------------------------------------------------------

void Setting::OnSetopAvataScale() {
    // The slider holds an offset from the base, not the scale itself: at 0 the holder has exactly
    // kBaseScale. The X and Y handlers work the same way, and OnSaveAvatarSetup stores the bare
    // offsets.
    if (!avatarBillboard || !sliderScale) return;
    if (RectTransform* holder = avatarBillboard->photoHolder())
        holder->transform().localScale = glm::vec3(sliderScale->value() + AvatarBillboard::kBaseScale);
}

void Setting::OnSetopAvataX() {
    if (!avatarBillboard || !sliderX) return;
    if (RectTransform* holder = avatarBillboard->photoHolder())
        holder->anchoredPosition.x = sliderX->value() + AvatarBillboard::kBaseX;
}

void Setting::OnSetopAvataY() {
    if (!avatarBillboard || !sliderY) return;
    if (RectTransform* holder = avatarBillboard->photoHolder())
        holder->anchoredPosition.y = sliderY->value() + AvatarBillboard::kBaseY;
}

void Setting::OnSetopAvataLimit() {
    if (!avatarBillboard || !limit) return;
    // Switches the label's own Image component, not its object, so the photo holder beneath it
    // stays active. FacePhoto takes the enabled state of its frame image as the frame switch.
    if (GameObject* label = avatarBillboard->labelObject())
        if (Image* frame = label->GetComponent<Image>()) frame->SetEnabled(limit->isOn());
}

// Puts the chosen character on the preview, points avatarBillboard at its billboard and loads its
// stored layout into the sliders. The slider handlers and OnSaveAvatarSetup then act on that
// billboard.
void Setting::OnLoadAvatarSetup(GetName* getName) {
    if (!getName) return;
    getName->SetNAme();
    // Stays 0 for the player, the girl and AlonMan; only a side character replaces it with its own
    // layout index.
    otherCrt = 0;
    for (auto& b : avatarslIST) {
        if (!b) continue;
        // The first visit to a billboard without a Player only records its parent as the
        // character; later visits hide the character, so one chosen earlier does not remain beside
        // the new one.
        if (b->Player) {
            b->Player->SetActive(false);
        } else if (Transform* parent = b->transform().parent()) {
            b->Player = &parent->gameObject();
        }
    }
    if (getName->otherAVT) {
        for (auto& b : avatarslIST) {
            // Side characters are told apart by their avatar slot. If none matches,
            // avatarBillboard keeps its earlier value.
            if (b && b->avatar == getName->avatars) {
                avatarBillboard = b;
                SetActive(b->Player, true);
                break;
            }
        }
        otherCrt = AvatarSlots::LayoutIndex(getName->avatars);
    } else if (getName->AlonMAN) {
        SetActive(alon, true);
        SetActive(man, false);
        SetActive(girl, false);
        // Called once the character is active; it does nothing when the object has no Player
        // component.
        ApplyHeadSwitch(alon);
        avatarBillboard = avatarBillboardAlonMan;
    } else if (getName->isgetGirls) {
        SetActive(alon, false);
        SetActive(man, false);
        SetActive(girl, true);
        ApplyHeadSwitch(girl);
        if (girl)
            if (GirlSetup* gs = girl->GetComponent<GirlSetup>()) gs->StupGirl();
        avatarBillboard = avatarBillboardGirl;
    } else {
        SetActive(alon, false);
        SetActive(man, true);
        ApplyHeadSwitch(man);
        SetActive(girl, false);
        avatarBillboard = avatarBillboardMan;
    }
    // Runs before the sliders are filled, so the values the handlers put on the holder below are
    // the last ones written.
    if (avatarBillboard) avatarBillboard->Loads();
    // Remembered for OnSaveAvatarSetup, which must write to the same layout that was read here.
    isAlonMan = getName->AlonMAN;
    const bool isGirl = getName->isgetGirls;
    if (sliderScale) sliderScale->SetValue(KemoraData::GetSacale(isGirl, isAlonMan, otherCrt));
    // Called outright, so the holder gets the stored scale even if the slider already had that
    // value. The other handlers below are called for the same reason.
    OnSetopAvataScale();
    if (sliderX) sliderX->SetValue(KemoraData::GetXX(isGirl, isAlonMan, otherCrt));
    OnSetopAvataX();
    if (sliderY) sliderY->SetValue(KemoraData::GetYY(isGirl, isAlonMan, otherCrt));
    // The stored limit is inverted: 0 means the frame is on, so a layout reset to zeros shows it.
    // OnSaveAvatarSetup writes the same way round.
    if (limit) limit->SetIsOn(KemoraData::GetlIMIT(isGirl, isAlonMan, otherCrt) == 0);
    OnSetopAvataY();
    OnSetopAvataLimit();
}

// Relies on OnLoadAvatarSetup having run for this character: isAlonMan and otherCrt come from that
// call, while the girl flag is read from the billboard's own label. A missing slider is saved as
// offset 0.
void Setting::OnSaveAvatarSetup() {
    if (!avatarBillboard) return;
    GameObject* label = avatarBillboard->labelObject();
    GetName* labelName = label ? label->GetComponent<GetName>() : nullptr;
    const bool isGirl = labelName ? labelName->isgetGirls : false;
    KemoraData::SetDataAvatar(isGirl, sliderScale ? sliderScale->value() : 0.0f,
                              sliderX ? sliderX->value() : 0.0f, sliderY ? sliderY->value() : 0.0f,
                              limit && limit->isOn() ? 0 : 1, isAlonMan, otherCrt);
    // Saved layouts are flushed at once, so a layout is not lost when the game ends right after.
    Prefs::Save();
    SetActive(man, false);
    SetActive(girl, false);
}

}  // namespace kemora
