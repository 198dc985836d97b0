// The level UI controller: opens the question and reveals its answers, closes it after a
// choice and asks the director for the branch, owns the fade to black, the pause panel with
// continue and back-home, the mini-game skip buttons and the avatar-setup and advert buttons.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"

namespace kemora {

class AnswerLevel;
class GameObject;
class HeadEffctUi;
class Image;
class Sprite;
class Text;
class UiStateAnimator;

class UImanager : public Component {
public:
    Ref<GameObject> menu;
    static Ref<UImanager> instance;
    Ref<UiStateAnimator> AMIN;
    std::vector<Ref<GameObject>> question;
    std::string textChose;
    // Verdict of the last choice (the level's phase holds it; the runner point clears it).
    bool isCorect() const;
    Ref<Image> panel;
    RoutineHandle currentRoutine;
    std::string answerChose;
    std::vector<Ref<AnswerLevel>> answerLevels;
    Ref<GameObject> contentAnswerLevel;
    Ref<HeadEffctUi> headEffctUi;
    Ref<GameObject> avatarMan, avatarManAlon, avatarGir;
    std::string girlNames;
    Ref<Sprite> girlAvt, manAvt;
    std::string manNameS;
    Ref<GameObject> exitPanel;
    Ref<GameObject> skipBtn, skipBtnADS;
    Ref<GameObject> interBtn;  // phone builds: the HUD's advert button (OnShowInterOnmenuClick)
    Ref<GameObject> skipTxxt, continuedTxxt;

    // Raised after continuing from the pause panel, so face billboards, avatar pickers, name
    // labels and girl models can reload what the settings panel may have changed.
    static Event<> onSettingsRefresh;
    // The settings panel's avatar setup, reopened by OnChangeAvt (wired by the settings panel).
    static std::function<void()> reopenAvatarSetup;
    // The whole settings panel (language, reading, sound...), opened from the pause panel.
    static std::function<void()> openSettings;
    // True while a panel over the level takes Escape before the pause does (the open backlog;
    // set by the level UI's builder, which knows the reading pace).
    std::function<bool()> escapeTaken;
    // True while a smaller choice holds the timeline (set by the level UI's builder): continuing
    // from the pause panel leaves it waiting.
    static std::function<bool()> choiceUp;

    void PlayGAME();
    void ShowMenu();
    void OnChose(AnswerLevel* answer, Text* conten, bool verdict);
    Routine FadeBlackRoutine(float totalTime);
    void FadeBlack(float totalTime);
    void OnExit();
    void OnContinue();
    void OnBackHome();
    void OnChangeAvt();
    void OnSettings();
    void OnShowInterOnmenuClick();
    // True while a question is up (the question records' container is active).
    bool questionUp() const;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Routine DeLayShow();
    Routine DelayEndQuestion(Ref<AnswerLevel> answer, Ref<Text> conten, bool verdict);
};

}  // namespace kemora
