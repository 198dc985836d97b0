// Menu steps of the automated player, through the event system like a player's pointer.
#include "scenes/menu/MenuAutoplay.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "game/menu/GirObject.h"
#include "game/menu/MainMenu.h"

namespace kemora {

namespace {
Graphic* ClickTarget(World& world, const char* name) {
    GameObject* o = world.Find(name);
    return o ? o->GetComponent<Graphic>() : nullptr;
}
}  // namespace

void MenuAutoplay::Click(World& world, glm::vec2 p) {
    world.input().PointerMove(p);
    world.input().PointerDown(p);
    releasePending_ = true;
    release_ = p;
}

void MenuAutoplay::Step(World& world, int girl) {
    if (releasePending_) {
        world.input().PointerUp(release_);
        releasePending_ = false;
        return;
    }
    MainMenu* menu = MainMenu::instance.get();
    if (!menu) return;
    if (menu_.get() != menu) {  // a fresh menu scene
        menu_ = menu;
        phase_ = Phase::Card;
        started_ = world.time().time;
    }
    const double age = world.time().time - started_;
    char line[160];
    switch (phase_) {
        case Phase::Card: {
            if (age < 0.25) return;  // the cards have been filled and laid out
            int index = girl - 1;
            GirObject* card = index >= 0 && index < static_cast<int>(menu->girls.size())
                                  ? menu->girls[static_cast<size_t>(index)].get()
                                  : nullptr;
            Graphic* face = card ? card->gameObject().GetComponentInChildren<Graphic>() : nullptr;
            if (!face) return;
            glm::vec2 p = EventSystem::ScreenCenterOf(*face);
            Click(world, p);
            std::snprintf(line, sizeof line, "AUTOPLAY menu: card %d clicked at (%.0f, %.0f)", girl, p.x, p.y);
            Log::Info(line);
            phase_ = Phase::Play;
            return;
        }
        case Phase::Play: {
            if (age < kPlayAfter) return;
            // Play starts the loading screen, or opens the finish panel whose "see the ending"
            // button enters the last level anyway.
            const bool finish = menu->panelFinist && menu->panelFinist->activeInHierarchy();
            Graphic* target = ClickTarget(world, finish ? "ShowEnding" : "Play");
            if (!target) return;
            glm::vec2 p = EventSystem::ScreenCenterOf(*target);
            Click(world, p);
            std::snprintf(line, sizeof line, "AUTOPLAY menu: %s clicked at (%.0f, %.0f)",
                          finish ? "see the ending" : "Play", p.x, p.y);
            Log::Info(line);
            phase_ = Phase::Loading;
            return;
        }
        case Phase::Loading:
            // The loading routine brings the level in; a finish panel still needs a click.
            if (menu->panelFinist && menu->panelFinist->activeInHierarchy() &&
                !(menu->loadingPanel && menu->loadingPanel->activeInHierarchy()))
                phase_ = Phase::Play;
            return;
    }
}

}  // namespace kemora
