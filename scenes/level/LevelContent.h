// The level files (content/levels/level_NN.json) as plain data, read with every problem
// reported with its file and place ("groups.right[2]"). The format is described in
// docs/CONTENT.md.
#pragma once
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/timeline/TimelineAsset.h"

namespace kemora {

struct ContentIssue {
    std::string file;
    std::string place;
    std::string message;
    std::string Line() const { return file + ": " + (place.empty() ? "" : place + ": ") + message; }
};

// The key word of a beat, read once from the file: every use switches on it, so the compiler
// names any kind a switch leaves out.
enum class BeatKind { camera, say, anim, move, sound, call, show, emoji, think };
// The key word as written in the level files ("camera" ... "think").
const char* BeatKindName(BeatKind kind);

// One scripted beat. `kind` is the beat's key word; `target` is the word's value (an actor,
// prop, sound or operation).
struct Beat {
    double at = 0;
    BeatKind kind = BeatKind::call;
    std::string target;
    std::string text;   // say: the line's term; emoji: the emoji kind
    std::string state;  // anim: the state
    std::optional<glm::vec2> to;  // camera: x, y; move: x, z
    std::optional<float> size;    // camera: orthographic size
    double dur = 0;
    MarkerArgument arg;  // call: its argument
    std::string place;   // where it was read ("script[4]")
};

struct AnswerGirl {
    std::string ending;
    bool best = false;
    bool present = false;
};

struct AnswerData {
    std::string text;
    std::string EndingName;
    AnswerGirl girls[3];  // dreamy, humorous, mature
    std::string place;
};

struct GirlData {
    std::vector<int> liked;
    std::string endingStory;
    std::string falseStory;
    bool present = false;
};

struct QuestionData {
    bool present = false;
    double at = 0;
    std::string text;
    std::vector<std::pair<std::string, std::string>> pose;  // actor -> state
    std::vector<AnswerData> answers;
    GirlData girls[3];
};

struct PropData {
    std::string id;
    std::string kind;
    glm::vec2 at{0.0f};
};

struct LevelData {
    std::string file;
    int index = -1;
    std::string place;
    double duration = 0;
    std::vector<std::pair<std::string, glm::vec2>> cast;
    std::vector<PropData> props;
    std::optional<double> fallPoint;  // read, not played until the mini-game is in the scene
    std::vector<Beat> script;
    QuestionData question;
    std::vector<std::pair<std::string, std::vector<Beat>>> groups;  // in file order
};

extern const char* const kGirlKeys[3];  // "dreamy", "humorous", "mature"

// Reads one level file. Returns false when the file cannot be used at all.
bool LoadLevelFile(const std::string& path, LevelData& out, std::vector<ContentIssue>& issues);
// Every content/levels/level_NN.json in index order.
std::vector<LevelData> LoadAllLevels(const std::string& dir, std::vector<ContentIssue>& issues);

}  // namespace kemora
