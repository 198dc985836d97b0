/*
 * Puts up a panel with a headline and the refusal reason, then loads scene 0 once a delay has run
 * out. ShowLevelRefused logs the reason, builds the canvas and attaches the component to it; Start
 * then fixes a deadline on the real-time clock and Update checks it until it passes.
 */
#include "scenes/level/LevelRefusedScreen.h"

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

void LevelRefusedScreen::Start() { backAt_ = Time::realtimeSinceStartup() + kBackToMenuSeconds; }

void LevelRefusedScreen::Update() {
    // The flag is set before the load is requested, so an Update that still runs before the scene
    // changes does not request it twice.
    if (leaving_ || Time::realtimeSinceStartup() < backAt_) return;
    leaving_ = true;
    world().LoadScene(0);
}

void ShowLevelRefused(World& world, int index, const std::string& reason) {
    Log::Error("CONTENT: level " + std::to_string(index) + " cannot be played: " + reason + "; back to the menu");
    Canvas* canvas = ui::MakeCanvas(world, "LevelRefusedCanvas", 950);
    ui::Reflow(canvas);
    Image* back = ui::MakePanel(canvas->transform(), {.size = {1280, 720}}, theme::kPanel, false);
    ui::PortraitStretch(back);
    Text* head = ui::MakeLabel(back->transform(), Localization::Get(LevelRefusedScreen::kTerm), {.position = {0, 80}, .size = {1100, 140}},
                               theme::kTitleSize, theme::kText);
    ui::Portrait(head, {.position = {0, 120}, .size = {660, 200}});
    Text* why = ui::MakeLabel(back->transform(), reason, {.position = {0, -60}, .size = {1100, 120}}, theme::kBodySize, theme::kText);
    ui::Portrait(why, {.position = {0, -80}, .size = {660, 200}});
    canvas->gameObject().AddComponent<LevelRefusedScreen>()->reason = reason;
}

}  // namespace kemora
