// The settings panel's controller, one for the whole run (it survives scene loads): sound and
// avatar display switches, names, photo pickers, language, the progress loader, the quit
// confirmation, the two resets and the avatar layout editor.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class AvataSetup;
class AvatarBillboard;
class AvatarPicker;
class BtnLanguage;
class GameObject;
class GetName;
class Image;
class InputField;
class Slider;
class Text;
class Toggle;

class Button;

class Setting : public Component {
public:
    // The progress loader's row is a developer tool: shown only when the game runs with --dev.
    static bool devTools;
    // Fullscreen: the stored choice ("FULLSCREEN", 1 on) and the switch's request to the window
    // loop (-1 none, 0 windowed, 1 fullscreen), which serves it and stores the outcome.
    static constexpr const char* kFullscreenKey = "FULLSCREEN";
    static int fullscreenRequest;
    // Escape in the menu asks this first: it closes a menu panel of the scene's own (the
    // memories) and says true, or finds none open and says false; then the quit dialog opens.
    static std::function<bool()> closeMenuPanel;
    Ref<Toggle> toggleFullscreen;
    Ref<GameObject> devRow;
    // The two page tabs: the open page's tab shows the theme's selected colour.
    Ref<Image> tabGeneral, tabAvatar, tabSound;
    // The sound page: music, effects and voices volumes (0..100), stored and heard at once.
    Ref<GameObject> soundPage;
    Ref<Slider> sliderMusic, sliderEffects, sliderVoices;
    // Reading: the 100 / 125 / 150 % buttons (the chosen one in the selected colour) and the
    // high-contrast bubbles switch.
    std::vector<Ref<Image>> textSizeButtons;
    Ref<Toggle> toggleContrast;
    Ref<Toggle> toggleVoice;  // reading aloud (the V key does the same)
    // Moves the general page's rows for the text size of the moment (set by the panel's builder);
    // run when the panel opens and when the size changes.
    std::function<void()> layoutForTextSize;
    // The confirm dialog in front of the resets: title, what will be lost, Cancel (the safe
    // choice, taken by Enter and Escape too) and OK in the warning colour.
    Ref<GameObject> confirmPanel;
    Ref<Text> confirmTitle, confirmBody, confirmOkLabel;
    // A short line that says what was just done (saved, reset, erased); hides itself.
    Ref<GameObject> noticePanel;
    Ref<Text> noticeText;

    std::vector<Ref<BtnLanguage>> Languages;
    static Ref<Setting> instance;
    Ref<Toggle> toggleSound;
    Ref<Toggle> toggleAvt;
    Ref<GameObject> conten;
    Ref<GameObject> exitPanel;
    Ref<Text> textNames;
    Ref<Text> textNamesYourGirl;
    Ref<InputField> namesCheck;
    Ref<InputField> namesCheckGirl;
    Ref<GameObject> seting;
    Ref<GameObject> avatar;
    Ref<GameObject> faldOnDelete;
    Ref<GameObject> settingPanel;
    Ref<AvataSetup> avataGirlSetup;
    std::vector<Ref<GameObject>> editAVT;
    Ref<InputField> head;
    Ref<InputField> level;
    std::vector<Ref<AvatarPicker>> avatarPickers;
    Ref<AvatarPicker> g1, g2, g3;
    Ref<AvatarPicker> myAvt, CoupleGirl, CoupleMan, FatWoman, Waitress, MaMa;

    // Avatar layout editor.
    std::vector<Ref<AvatarBillboard>> avatarslIST;
    Ref<AvatarBillboard> avatarBillboard;
    Ref<AvatarBillboard> avatarBillboardMan, avatarBillboardGirl, avatarBillboardAlonMan,
        avatarBillboardCoupleGirl, avatarBillboardCoupleMan, avatarBillboardFatWoman,
        avatarBillboardWaitress, avatarBillboardMaMa, avatarBillboardPaPa;
    Ref<GameObject> man, girl, alon;
    Ref<Slider> sliderScale;
    Ref<Toggle> limit;
    Ref<Slider> sliderY, sliderX;
    bool isAlonMan = false;
    int otherCrt = 0;

    void LoadSetup(bool isAvatarShow);
    // Opens the panel on its sound page.
    void OpenSoundPage();
    // A volume slider moved.
    void OnVolumeChanged();
    void OnFullscreen();
    void OnTextSize(int percent);
    void OnHighContrast();
    void OnSelfVoice();
    void SetupSound();
    void OnSetAvatarShow();
    void OnReNames();
    void OnReNamesGir();
    void ChanGeGirlAvata();
    void SetLanguage();
    void LoadMyAvatar(Image* im);
    void LoadGirAvatar(Image* im);
    void OnReSetting();
    void OnReSettingAll();
    void LoadScene();
    void Quit();
    void Load();

    // Ask before a reset; ConfirmOk runs the reset asked for, ConfirmCancel changes nothing.
    void AskReSetting();
    void AskReSettingAll();
    void ConfirmOk();
    void ConfirmCancel();
    bool ConfirmOpen() const;
    // Shows a term's text in the notice line for a few seconds.
    void ShowNotice(const std::string& term);

    void OnLoadAvatarSetup(GetName* getName);
    void OnSetopAvataScale();
    void OnSetopAvataX();
    void OnSetopAvataY();
    void OnSetopAvataLimit();
    void OnSaveAvatarSetup();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Routine ReSettingAll();
    enum class Pending { None, Settings, All } pending_ = Pending::None;
    int noticeSerial_ = 0;
};

}  // namespace kemora
