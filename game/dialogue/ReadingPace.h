// Reading at the player's pace in a story level: a tap (a click or touch outside any button,
// Space or Enter) hurries the line being typed, or ends the wait for a whole one; a line the
// timeline would switch off before it was read holds the level's director (its clock stops,
// timeline times stay as written); skipping runs the director fast over lines seen before and
// stops at the first unseen one, at a question, at a fall point and at the reveal; the backlog
// remembers the lines of the current level and the two before it. Hiding the interface holds
// the story like the open backlog; a rollback seeks the director back to the start of the line
// before, within the level and never back past an answered question; the start of the last line
// shown whole before the question is kept as the level's resume point.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include <memory>

#include "engine/core/Ref.h"
#include "game/progress/ResumePoint.h"

namespace kemora {

class GameObject;
class PlayableDirector;
class TextEffct;
class TimelineEvent;
class World;

// Not a scene object: it runs in the world's input phase (a frame hook), so a tap is read before
// any component's Update of that frame, and it goes with the level scene's story director.
class ReadingPace {
public:
    // Installs the pace of the level scene being built; it lives while `story` does.
    static void Install(World& world, TimelineEvent& story);
    // The live pace of the level scene (none outside one).
    static ReadingPace* current();
    explicit ReadingPace(World& world);  // becomes the live pace
    ~ReadingPace();
    // Hooks a director's steps (the level directors are hooked on the first frame).
    void Hook(PlayableDirector& d);

    struct LogEntry {
        int level;
        std::string speaker;  // the name shown; empty for the player's answer
        std::string text;
        bool answer = false;
    };

    static constexpr double kSkipSpeed = 8.0;

    // One tap: hurries what types, else ends the wait of the whole lines. True when it did something.
    bool Tap();
    bool holding() const { return holding_; }
    double heldSeconds() const { return heldFor_; }
    // The skip toggle of the HUD (Ctrl held skips too).
    bool skipToggle = false;
    bool skipping() const { return skipping_; }
    // The backlog holds the director like a pause while it is open.
    void SetBacklogOpen(bool open) { backlogOpen_ = open; }
    bool backlogOpen() const { return backlogOpen_; }
    const std::vector<LogEntry>& backlog() const { return log_; }
    // The hidden interface (nothing but the scene on screen) holds the director too.
    void SetHidden(bool hidden) { hidden_ = hidden; }
    bool hidden() const { return hidden_; }

    // One step back: the director seeks to the start of the line before the one showing (or of
    // the last one shown, between lines), which shows again whole; the scene is worked out
    // from the time. Playing on from there replays: the lines are not logged again, and the
    // question, the runner and the level's end lie past every place a rollback may reach.
    enum class Rollback { Done, LevelStart, Answered, QuestionOpen, NotNow };
    Rollback RollBack();
    // The timeline time the last rollback went to (the start of the line shown again).
    double rolledBackTo() const { return rolledTo_; }
    // The start of the furthest line of this level shown whole before its question (-1: none
    // yet); it is the level's resume point.
    double resumeLine() const { return resumeLine_; }
    // Every line bubble of the playing level that shows now.
    std::vector<TextEffct*> ShowingLines() const;

    // The cap the level directors' steps go through (public for the director hook).
    double Limit(PlayableDirector& d, double from, double to);

    void Update();

private:
    World& world() const { return world_; }
    PlayableDirector* Current() const;
    World& world_;
    bool started_ = false;
    void Record();
    void StopSkipping(const std::string& why);

    bool holding_ = false;
    bool cappedThisStep_ = false;
    double heldFor_ = 0;
    double holdStart_ = 0;
    std::string holdLine_;
    bool skipping_ = false;
    bool ctrlBlocked_ = false;
    bool backlogOpen_ = false;
    bool hidden_ = false;
    double replayUntil_ = 0;   // after a rollback: the furthest time the level had reached
    double rolledTo_ = -1;
    double showWhole_ = -1;    // a line starting here is shown whole as it comes on
    double resumeLine_ = -1;
    resume::StartState resumeFrom_;  // the store as this level started
    void KeepResumeLine(PlayableDirector& d);
    std::vector<LogEntry> log_;
    std::vector<Ref<TextEffct>> logged_;  // bubbles already in the backlog this showing
    std::string lastAnswer_;
    int lastLevel_ = -1;
    std::vector<Ref<PlayableDirector>> hooked_;
    // The typing component under each live activation, looked up once and kept: a found one
    // until it dies, a missing one until a component is made somewhere in the world.
    struct TypingOf {
        Ref<GameObject> object;
        Ref<TextEffct> fx;
        int newestId = 0;  // the world's newest component id when it was looked up
    };
    std::unordered_map<const GameObject*, TypingOf> typing_;
    TextEffct* TypingUnder(GameObject& activation);
};

}  // namespace kemora
