// Main menu flow: start-up, card refresh, the level gate, the loading routine and screenshots.
#include "game/menu/MainMenu.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/DataDir.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/render/ScreenCapture.h"
#include "engine/ui/Selectable.h"
#include "game/menu/AvataSetup.h"
#include "game/menu/GirObject.h"
#include "game/progress/KemoraData.h"
#include "game/progress/StoryChoices.h"
#include "game/progress/Screenshots.h"
#include "game/sound/SoundManager.h"
#include "game/story/StoryConstants.h"

namespace kemora {

Ref<MainMenu> MainMenu::instance;

namespace {
void Show(const Ref<GameObject>& o, bool on) {
    if (o) o->SetActive(on);
}
}  // namespace

// LoadData must come first: it sets the GIRL_TYPE that LoadSetup uses a second later to choose the
// card.
void MainMenu::Start() {
    if (!instance) instance = this;
    LoadData();
    Invoke(1.0, [this] { LoadSetup(); });
    Application::vSyncCount = 1;
    Application::targetFrameRate = 60;
}

void MainMenu::LoadData() {
    GIRL_TYPE = Prefs::GetInt("GIRL_TYPE");
    LEVEL = KemoraData::GetLevel();
    HEAD_SUM = KemoraData::GetHeadSum();
    for (auto& g : girls)
        if (g) g->LoadOnmAin();
    Show(panelBg, true);
    Show(panelGirl, true);
    Show(loadingPanel, false);
}

void MainMenu::LoadSetup() {
    // Stored girls count from 1 and cards from 0, so a stored 2 picks girls[1]; a stored 0 gives
    // -1 and no card is chosen.
    int card = GIRL_TYPE - 1;
    if (card < 0 || card > 2 || card >= static_cast<int>(girls.size())) return;
    if (GirObject* g = girls[card].get()) SetGir(g);
}

void MainMenu::SetGir(GirObject* g) {
    Ref<GirObject> chosen = g;
    // The cards that were not picked get the call too, with the same chosen card as argument.
    for (auto& card : girls)
        if (card) card->StartChoose(chosen.get());
}

// The index is on the stored scale that starts at 1, not a position in girls.
void MainMenu::SetGirl(int32_t index) {
    Prefs::SetInt("GIRL_TYPE", index);
    Prefs::Save();
    GIRL_TYPE = Prefs::GetInt("GIRL_TYPE");
}

// Below the last level, or on it with a high enough score, this loads scene 1. Otherwise the
// finish panel stays with one of two verdicts, and success needs both the finished level and the
// score.
void MainMenu::OnPlay() {
    const int L = KemoraData::GetLevel();
    const int H = KemoraData::GetHeadSum();
    if (L < story::kLastLevel) {
        LoadPlay(1);
        return;
    }
    Show(panelFinist, true);
    if (avataoOK) avataoOK->LoadAvt();
    if (avataoFALSE) avataoFALSE->LoadAvt();
    if (L == story::kLastLevel && H >= story::kSuccessScore) {
        LoadPlay(1);
        return;
    }
    const bool ok = L >= story::kFinishedLevel && H >= story::kSuccessScore;
    Show(okTxt, ok);
    Show(falseTxt, !ok);
}

void MainMenu::LoadPlay(int32_t SCENE) {
    Show(loadingPanel, true);
    StartCoroutine(LoadSceneAsync(SCENE));
}

void MainMenu::ShowEnding() { LoadPlay(1); }

// Progress is cleared before the scene loads; the choices are reset for the stored girl, who stays
// selected.
void MainMenu::RePlayAGame() {
    KemoraData::SetLevel(0);
    KemoraData::SetHeadSum(0);
    StoryChoices::Reset(KemoraData::GetGirType());
    LoadPlay(1);
}

Routine MainMenu::LoadSceneAsync(int32_t LV) {
    if (loadingSlider) loadingSlider->SetValue(0);
    co_await Wait(0.5);
    load_ = world().LoadSceneAsync(LV);
    // Holds the new scene back until the bar has filled and the effect has played.
    load_->allowSceneActivation = false;
    if (SoundManager::instance) SoundManager::instance->PlaySFXUI("SHOW_SCORE_HEAD");
    // This copy keeps the load alive across the waits even if load_ is replaced meanwhile.
    std::shared_ptr<AsyncLoad> load = load_;
    while (!load->isDone) {
        // The bar stops at 0.9 until the load itself reports that much, then runs on to 1.
        const float target = load->progress < 0.9f ? 0.9f : 1.0f;
        // Half a bar per second, so filling from 0 takes about two seconds however fast the load
        // is.
        const float step = 0.5f * world().time().deltaTime;
        // Landing exactly on the target within one step avoids overshoot and lets the test for 1.0
        // succeed.
        fakeProgress = std::abs(target - fakeProgress) <= step
                           ? target
                           : fakeProgress + (target > fakeProgress ? step : -step);
        if (loadingSlider) loadingSlider->SetValue(fakeProgress);
        if (fakeProgress >= 1.0f) {
            Show(fxLoad, true);
            co_await Wait(1.5);
            load->allowSceneActivation = true;
            Show(panelBg, false);
            co_await NextFrame();
        } else {
            co_await NextFrame();
        }
    }
}

void MainMenu::Update() {
    if (world().input().GetKeyDown(Key::C)) TakeScreenshot();
}

std::string MainMenu::ScreenshotPath(std::time_t when) { return screenshots::PathFor(when); }

void MainMenu::TakeScreenshot() { screenshots::Take(); }

}  // namespace kemora
