// The automated player's part in the main menu: it clicks the girl's card, then Play (or, when
// the finish panel blocks the last level, its "see the ending" button) with pointer presses at
// the widgets' screen centres, and leaves the loading screen to run its course.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Ref.h"

namespace kemora {

class World;
class MainMenu;

class MenuAutoplay {
public:
    // Called once per frame while the menu scene is active; girl is 1 to 3.
    void Step(World& world, int girl);

    // Seconds after the menu started before Play is pressed: the stored card has been chosen
    // again one second in, and the choice's growth has finished.
    static constexpr double kPlayAfter = 1.4;

private:
    enum class Phase { Card, Play, Loading };
    void Click(World& world, glm::vec2 p);
    Ref<MainMenu> menu_;
    Phase phase_ = Phase::Card;
    double started_ = 0;
    bool releasePending_ = false;
    glm::vec2 release_{0.0f};
};

}  // namespace kemora
