// The automated player: starts from the menu (the girl's card, Play, the loading screen), waits
// until the answers are clickable, picks one by its strategy and clicks its button by a pointer
// press and release at the button's screen centre, like a player. On a phone build it closes
// interstitials with their close button and, when asked to, watches rewarded adverts to their
// reward. One log line per decision; a click that is repeated is logged once with a count.
// Only what the game accepted counts as progress (an answer taken, a new level, runner points).
// Ends the run with status 0 when the goal is reached; when it cannot be reached (the story
// ended short of it, nothing progressed for kStallSeconds, or --seconds ran out) it logs one
// line of where it stood and ends with status 1.
#pragma once
#include <map>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "scenes/level/MiniGameAutoplay.h"
#include "scenes/menu/MenuAutoplay.h"

namespace kemora {

class World;

class Autoplay {
public:
    enum class Strategy { Best, Right, Wrong, Random, Flavour };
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
    // --autoplay-ads: watch rewarded offers to their reward (true) or decline them.
    void SetWatchRewarded(bool on) { watchRewarded_ = on; }
    // --autoplay-ending home: at the closing panel press Home and stop in the menu.
    void SetHomeAfterEnding(bool on) { homeAfterEnding_ = on; }
    // --autoplay-answers: at the listed levels, the answer with this number (from 1) is taken
    // whatever the strategy says.
    void SetAnswers(std::map<int, int> answers) { answers_ = std::move(answers); }
    // --autoplay-choices: at the listed levels' smaller choices, the option with this number
    // (from 1); elsewhere the first option (random play: any option).
    void SetChoices(std::map<int, int> choices) { choices_ = std::move(choices); }
    // Reads "1:3,13:2" (level:answer pairs); none when it is not such a list.
    static std::optional<std::map<int, int>> ParseAnswers(const std::string& text);
    // --autoplay-ending wait: at the closing panel touch nothing until --seconds runs out.
    void SetWaitAtEnding(bool on) { waitAtEnding_ = on; }
    // The run ended by --seconds: status 1 and one line when a goal was set and not reached.
    int TimeUp(World& world);

    // Seconds (unscaled) without accepted progress after which the run fails.
    static constexpr double kStallSeconds = 900;

private:
    // --reading tap: taps (Space, through the input) each line once it has been whole for its
    // reading time. True while it acts.
    bool ReadStep(World& world);
    bool spaceDown_ = false;
    Strategy strategy_;
    std::map<int, int> answers_;
    std::map<int, int> choices_;
    bool choicePending_ = false;
    // A smaller choice is open: its option is picked by a click. True while it acts.
    bool StepSmallChoice(World& world);
    int girl_;
    std::optional<int> untilLevel_;
    bool untilEnding_ = false;
    bool releasePending_ = false;
    float releaseX_ = 0, releaseY_ = 0;
    int lastLevel_ = -1;
    double lastProgress_ = 0;
    int decisions_ = 0;
    bool watchRewarded_ = false;
    bool homeAfterEnding_ = false;
    bool waitAtEnding_ = false;
    double endingShownAt_ = -1;  // unscaled time the closing panel was first seen (wait)
    std::string endingSeen_;
    int menuFrames_ = 0;
    int StepEndingHome(World& world);
    // Phone path: full-screen adverts and the level end's rewarded offer.
    bool StepAdverts(World& world);
    bool StepRewardOffer(World& world);
    void Click(World& world, glm::vec2 p);
    void NoteClick(const std::string& line);
    std::string LastState(World& world) const;
    int Fail(World& world, const std::string& why);
    double lastAdClick_ = -10;
    bool offerHandled_ = false;
    double offerClickAt_ = -1;
    bool answerPending_ = false;
    int runnerProgress_ = 0;
    std::string lastClickLine_;
    int repeats_ = 0;
    MenuAutoplay menu_;  // the menu steps: card, Play, loading screen
    MiniGameAutoplay runner_;  // the runner at fall points
};

}  // namespace kemora
