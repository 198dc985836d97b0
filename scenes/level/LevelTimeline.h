// Compiles a level's beats into a timeline asset (tracks outside groups for the opening and
// the question point, one root group per branch) and lists the stage objects the tracks bind.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/timeline/TimelineAsset.h"
#include "game/characters/StageMotion.h"
#include "scenes/level/LevelContent.h"

namespace kemora {

// The scene camera every level's camera beats drive.
extern const char* const kLevelCameraName;
// The level-33 heart-score jump switch: `"call": "JumpTimeLine"` activates it.
extern const char* const kJumpSwitchName;
// The state word of the say beat that speaks the player's chosen answer.
extern const char* const kEchoState;

// How long the echo of the chosen answer shows with fast reading, at most.
inline constexpr double kFastEchoSeconds = 2.5;
// How many levels this process has compiled (a level start compiles its level once).
long LevelCompileCount();

// The branch's beats with the man's echo of the chosen answer in front.
// Lines that do not play for `who` (another girl, another score) are not waited for.
std::vector<Beat> WithEcho(const LevelData& level, const std::vector<Beat>& beats, const PlayFor& who = {});

struct StageObject {
    enum class Kind { Actor, Prop, Bubble, Emoji, Think, Switch, Place };
    Kind kind = Kind::Prop;
    std::string name;
    std::string parent;  // actor the object rides on ("" for the stage itself)
    glm::vec3 position{0.0f};
    std::string term;      // Bubble: the line's localization term; Place: the time of day (empty: the place's own)
    std::string propKind;  // Prop: its kind; Emoji: the emoji kind; Place: the place
    bool startsActive = true;
    float number = 0;  // Switch: its jump time
    bool screenSpace = false;  // Bubble: a message on the screen rather than over the speaker
    double duration = 0;       // Bubble: how long its clip shows it
    bool echo = false;         // Bubble: speaks the player's chosen answer
    float face = 0;            // Prop: degrees its front turns from the camera toward +x
};

struct CompiledLevel {
    std::shared_ptr<TimelineAsset> asset;
    std::vector<StageObject> stage;
    std::vector<HoldCue> holds;  // who holds which prop from when (the hold beats)
};

// Where an actor sits on a seat prop of the level: on its top (lifted when the seat is higher
// than a chair), at the seat's depth, at the x it comes from kept on the seat's width. None when
// the level has no such prop or nobody sits on its kind.
std::optional<glm::vec3> SeatPlace(const LevelData& level, const std::string& seat, float fromX);

// Compiles the beats that play for `who` (by default every beat: the checker's view).
CompiledLevel CompileLevel(const LevelData& level, const PlayFor& who = {});
// Carries what the scene did to one compile of a level over to a new compile of it: the group
// selection (the muted flags of each root group's children, by group name) and the root tracks
// the scene added after compiling (the mini-game's fall-point marker), copied by name.
void CarryOver(const TimelineAsset& from, TimelineAsset& to);

}  // namespace kemora
