// The settings panel's controller, one for the whole run (it survives scene loads): sound and
// avatar display switches, names, photo pickers, language, the progress loader, the quit
// confirmation, the two resets and the avatar layout editor.
#pragma once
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

class Setting : public Component {
public:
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
};

}  // namespace kemora
