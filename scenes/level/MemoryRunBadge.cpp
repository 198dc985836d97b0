/*
 * Prepares the store of an active memory run, then shows a text banner on a canvas of its own.
 */
#include "scenes/level/MemoryRunBadge.h"

#include "engine/core/World.h"
#include "game/story/MemoryRun.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

void AddMemoryRunBadge(World& world) {
    if (!MemoryRun::active()) return;
    MemoryRun::SetUpStore();
    Canvas* canvas = ui::MakeCanvas(world, "MemoryRunCanvas", 850);
    ui::Reflow(canvas);
    Image* box = ui::MakePanel(canvas->transform(), {.anchor = {0.0f, 0.0f}, .position = {300, 42}, .size = {560, 54}},
                               theme::Rgb(0x3B1F2B, 0.72f), false);
    // Box and label both ignore raycasts, so the banner does not take touches meant for what lies
    // under it.
    box->raycastTarget = false;
    // In portrait the banner moves from the left corner to the middle of the bottom edge.
    ui::Portrait(box, {.anchor = {0.5f, 0.0f}, .position = {0, 42}, .size = {560, 54}});
    box->gameObject().name = "MemoryRunBadge";
    Text* t = ui::MakeLabel(box->transform(), "MMN_Đang xem kỷ niệm", {.size = {540, 50}}, theme::kBodySize,
                            theme::kTextOnPrimary);
    t->bold = true;
    t->wrap = false;
    t->raycastTarget = false;
}

}  // namespace kemora
