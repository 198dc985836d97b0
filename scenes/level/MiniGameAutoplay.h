// The automated player's runner play: watches the nearest obstacle ahead of the runner and
// presses jump when a jump started now clears it; on a game over it presses replay, or with
// the skip style the skip button (the rewarded-advert button on a phone build).
#pragma once
#include <string>

namespace kemora {

class World;

class MiniGameAutoplay {
public:
    enum class Style { Jump, Skip };
    explicit MiniGameAutoplay(Style style = Style::Jump) : style_(style) {}
    static bool Parse(const std::string& name, Style& out);

    // Called once per frame after the world stepped; true while a mini-game is on screen.
    bool Step(World& world);
    int jumps() const { return jumps_; }
    int replays() const { return replays_; }
    int skips() const { return skips_; }

private:
    Style style_;
    bool keyHeld_ = false;
    bool releasePending_ = false;
    float rx_ = 0, ry_ = 0;
    double lastButton_ = -10;
    int jumps_ = 0, replays_ = 0, skips_ = 0;
    int reported_ = 0;
};

}  // namespace kemora
