// Reading at the player's pace in a story level: a tap (a click or touch outside any button,
// Space or Enter) hurries the line being typed, or ends the wait for a whole one; a line the
// timeline would switch off before it was read holds the level's director (its clock stops,
// timeline times stay as written); skipping runs the director fast over lines seen before and
// stops at the first unseen one, at a question, at a fall point and at the reveal; the backlog
// remembers the lines of the current level and the two before it.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include <memory>

#include "engine/core/Ref.h"

namespace kemora {

class GameObject;
class PlayableDirector;
class TextEffct;
class TimelineEvent;
class World;

// Not a scene object: it runs as a frame hook of the world, so the level scene's objects (and
// the ids they are given) are the same as without it.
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
