// The main menu's controller: girl cards and the stored choice, the level gate of the Play
// button, the loading screen in front of the level scene, replay and the screenshot key.
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class AvataSetup;
class GameObject;
class GirObject;
class Slider;
struct AsyncLoad;

class MainMenu : public Component {
public:
    int32_t LEVEL = 0;
    int32_t HEAD_SUM = 0;
    int32_t GIRL_TYPE = 0;
    std::vector<Ref<GirObject>> girls;
    static Ref<MainMenu> instance;
    Ref<GameObject> panelFinist;
    Ref<GameObject> falseTxt;
    Ref<GameObject> okTxt;
    Ref<AvataSetup> avataoOK;
    Ref<AvataSetup> avataoFALSE;
    Ref<GameObject> panelBg;
    Ref<GameObject> panelGirl;
    Ref<GameObject> loadingPanel;
    Ref<Slider> loadingSlider;
    float fakeProgress = 0;
    Ref<GameObject> fxLoad;

    void LoadData();
    void LoadSetup();
    void SetGir(GirObject* g);
    void SetGirl(int32_t index);
    void OnPlay();
    void LoadPlay(int32_t SCENE);
    void ShowEnding();
    void RePlayAGame();

    // The screenshot file for a local time: <parent of data folder>/Screenshots/
    // screenshot_yyyyMMdd_HHmmss.png.
    static std::string ScreenshotPath(std::time_t when);
    // The background load in flight, if any (for the automated player and tests).
    const std::shared_ptr<AsyncLoad>& currentLoad() const { return load_; }

protected:
    void Start() override;
    void Update() override;

private:
    Routine LoadSceneAsync(int32_t LV);
    void TakeScreenshot();
    std::shared_ptr<AsyncLoad> load_;
};

}  // namespace kemora
