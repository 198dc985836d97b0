// Compiles a level's beats into a timeline asset (tracks outside groups for the opening and
// the question point, one root group per branch) and lists the stage objects the tracks bind.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/timeline/TimelineAsset.h"
#include "scenes/level/LevelContent.h"

namespace kemora {

// The scene camera every level's camera beats drive.
extern const char* const kLevelCameraName;
// The level-33 heart-score jump switch: `"call": "JumpTimeLine"` activates it.
extern const char* const kJumpSwitchName;
// The state word of the say beat that speaks the player's chosen answer.
extern const char* const kEchoState;

// The branch's beats with the man's echo of the chosen answer in front.
std::vector<Beat> WithEcho(const LevelData& level, const std::vector<Beat>& beats);

struct StageObject {
    enum class Kind { Actor, Prop, Bubble, Emoji, Think, Switch };
    Kind kind = Kind::Prop;
    std::string name;
    std::string parent;  // actor the object rides on ("" for the stage itself)
    glm::vec3 position{0.0f};
    std::string term;      // Bubble: the line's localization term
    std::string propKind;  // Prop: its kind; Emoji: the emoji kind
    bool startsActive = true;
    float number = 0;  // Switch: its jump time
    bool screenSpace = false;  // Bubble: a message on the screen rather than over the speaker
    double duration = 0;       // Bubble: how long its clip shows it
    bool echo = false;         // Bubble: speaks the player's chosen answer
};

struct CompiledLevel {
    std::shared_ptr<TimelineAsset> asset;
    std::vector<StageObject> stage;
};

CompiledLevel CompileLevel(const LevelData& level);

}  // namespace kemora
