// The "progress is not being saved" notice: a small top-of-screen panel over every scene.
#include "scenes/ui/SaveFailedNotice.h"

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

// Polls the save failure count on each update and, the first time it is not zero, builds a canvas
// that outlives scene loads, then hides it when its time is up. shown_ is never cleared, so later
// failures raise no second notice. AddSaveFailedNotice creates the polling object, and its Awake
// fills the instance that makes later calls return early.
void SaveFailedNotice::Awake() {
    if (!instance) instance = Ref<SaveFailedNotice>(this);
}

void SaveFailedNotice::Update() {
    // Must stay above the return below: once shown_ is set that return is taken on every update,
    // and the panel would never be hidden.
    if (panel_ && Time::realtimeSinceStartup() >= hideAt_) {
        panel_->SetActive(false);
        panel_ = nullptr;
    }
    if (shown_ || Prefs::saveFailures() == 0) return;
    shown_ = true;
    Log::Warning("PREFS: the player is told that progress is not being saved (" + Prefs::saveProblem() + ")");
    Canvas* canvas = ui::MakeCanvas(world(), "SaveFailedCanvas", 900);
    world().DontDestroyOnLoad(&canvas->gameObject());
    ui::Reflow(canvas);
    Image* box = ui::MakePanel(canvas->transform(), {.anchor = {0.5f, 1.0f}, .position = {0, -70}, .size = {980, 100}},
                               theme::kPanel);
    ui::Portrait(box, {.anchor = {0.5f, 1.0f}, .position = {0, -90}, .size = {680, 140}});
    Text* line = ui::MakeLabel(box->transform(), Localization::Get(kTerm), {.size = {940, 90}}, theme::kBodySize, theme::kText);
    ui::Portrait(line, {.size = {650, 130}});
    panel_ = &canvas->gameObject();
    hideAt_ = Time::realtimeSinceStartup() + kShowSeconds;
}

void AddSaveFailedNotice(World& world) {
    if (SaveFailedNotice::instance) return;
    GameObject* go = world.CreateObject("SaveFailedNotice");
    world.DontDestroyOnLoad(go);
    go->AddComponent<SaveFailedNotice>();
}

}  // namespace kemora
