// The automated player: starts from the menu (the girl's card, Play, the loading screen), waits
// until the answers are clickable, picks one by its strategy and clicks its button by a pointer press and release at the button's screen centre, like a
// player. One log line per decision. Ends the run (status 0) when the stored level reaches the
// target or the story has ended.
#pragma once
#include <optional>
#include <string>

#include "scenes/level/MiniGameAutoplay.h"
#include "scenes/menu/MenuAutoplay.h"

namespace kemora {

class World;

class Autoplay {
public:
    enum class Strategy { Best, Right, Wrong, Random };
    static std::optional<Strategy> Parse(const std::string& name);

    Autoplay(Strategy strategy, int girl, std::optional<int> untilLevel)
        : strategy_(strategy), girl_(girl), untilLevel_(untilLevel) {}
    // Called once per frame after the world stepped; a non-negative result ends the run.
    int Watch(World& world);
    int decisions() const { return decisions_; }
    // --until-ending: stop when the closing panel of the last level shows, printing the ending.
    void SetUntilEnding(bool on) { untilEnding_ = on; }
    // --autoplay-runner: how the fall points' runner is played (jumping, or the skip button).
    void SetRunnerStyle(MiniGameAutoplay::Style s) { runner_ = MiniGameAutoplay(s); }

    // Game seconds without a decision or a level change after which the run fails.
    static constexpr double kStallSeconds = 900;

private:
    // --reading tap: taps (Space, through the input) each line once it has been whole for its
    // reading time. True while it acts.
    bool ReadStep(World& world);
    bool spaceDown_ = false;
    Strategy strategy_;
    int girl_;
    std::optional<int> untilLevel_;
    bool untilEnding_ = false;
    bool releasePending_ = false;
    float releaseX_ = 0, releaseY_ = 0;
    int lastLevel_ = -1;
    double lastProgress_ = 0;
    int decisions_ = 0;
    MenuAutoplay menu_;  // the menu steps: card, Play, loading screen
    MiniGameAutoplay runner_;  // the runner at fall points
};

}  // namespace kemora
