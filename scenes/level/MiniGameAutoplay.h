// The automated player's runner play: watches the nearest obstacle ahead of the runner and
// presses jump when a jump started now clears it; on a game over it presses replay. The skip
// style lets each runner die first and then presses the skip button (the rewarded-advert
// button on a phone build); a skip the game does not take gives way to replay and jumping.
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
    // Rises whenever the game accepted something: a point, a win, a skip taken.
    int progress() const { return progress_; }
    // Real seconds a pressed skip may take (a rewarded advert is watched meanwhile).
    static constexpr double kSkipPatience = 10.0;

private:
    Style style_;
    bool keyHeld_ = false;
    bool releasePending_ = false;
    float rx_ = 0, ry_ = 0;
    double lastButton_ = -10;
    int jumps_ = 0, replays_ = 0, skips_ = 0;
    int reported_ = 0;
    int progress_ = 0;
    int lastScore_ = 0;
    int lastWins_ = 0;
    double skipPressedAt_ = -1;
    int winsAtSkip_ = 0;
    bool skipDone_ = false;
};

}  // namespace kemora
