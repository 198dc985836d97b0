// The level files (content/levels/level_NN.json) as plain data, read with every problem
// reported with its file and place ("groups.right[2]"). The format is described in
// docs/CONTENT.md.
#pragma once
#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ContentFile.h"
#include "engine/timeline/TimelineAsset.h"
#include "scenes/level/CameraShots.h"
#include "game/progress/StoryChoices.h"

namespace kemora {

using ContentIssue = ContentFault;

// Level numbers run from 0 to kMaxLevelIndex; an answer list holds at most kMaxAnswers.
inline constexpr int kMaxLevelIndex = 999;
inline constexpr int kMaxAnswers = 64;

// The key word of a beat, read once from the file: every use switches on it, so the compiler
// names any kind a switch leaves out.
enum class BeatKind { camera, say, anim, move, sound, call, show, emoji, think, hold, place };
// The key word as written in the level files ("camera" ... "place").
const char* BeatKindName(BeatKind kind);

// One condition on what the player chose ("if" in the file). A level condition holds when the
// answer taken at `level` is one of `values` (verdict words "best", "right", "wrong", or answer
// ids) — or, with `set` false ("!wrong"), when no answer of `level` taken is one of them (also
// when none is recorded: a story begun before the record existed); a flag condition holds when
// `flag` is set (or, with `set` false, when it is not).
struct Condition {
    enum class Kind { level, flag } kind = Kind::flag;
    int level = -1;
    std::vector<std::string> values;
    std::string flag;
    bool set = true;
};
// Whether every condition holds for the choices made so far.
bool ConditionsHold(const std::vector<Condition>& when, const StoryChoices& choices);

// One scripted beat. `kind` is the beat's key word; `target` is the word's value (an actor,
// prop, sound, operation or place; a place beat that gives only a "time" keeps the level's place).
struct Beat {
    double at = 0;
    BeatKind kind = BeatKind::call;
    std::string target;
    std::string text;   // say: the line's term; emoji: the emoji kind
    std::string state;  // anim: the state; place: the time of day (empty: the place's own)
    std::string seat;   // anim: the prop the actor sits on ("seat", with a sitting state)
    std::string by;     // hold: the actor who takes the prop from now on
    bool rightHand = true;  // hold: in which hand ("hand": "left" or "right")
    std::optional<glm::vec2> to;  // camera: x, y; move: x, z
    std::optional<float> size;    // camera: orthographic size
    std::optional<CameraFraming> frame;  // camera: a shot on named actors instead of x, y
    double dur = 0;
    MarkerArgument arg;  // call: its argument
    std::string place;   // where it was read ("script[4]")
    // Conditions, checked when the level starts (see BeatPlays): the girls it plays for (bit g
    // for girl g; "for" in the file) and the stored heart-score range ("heartsAtLeast",
    // "heartsBelow").
    unsigned girls = 7;
    std::optional<int> heartsAtLeast, heartsBelow;
    // And the choices made ("if"), and the flags the beat sets when it plays ("sets").
    std::vector<Condition> when;
    std::vector<std::string> sets;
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
    std::string tone;     // whose surface flavour the wording has ("dreamy", "humorous", "mature"; may be empty)
    std::string id;       // what conditions call it: its "id", else its text term
    std::vector<std::string> sets;  // the flags choosing it sets ("sets")
    bool remember = false;          // taking it shows the "she will remember that" line ("remember")
    std::string place;
};

// A smaller choice inside a level's opening ("choice"): the timeline waits at `at` while the
// player picks one option; it pays no hearts and sets the option's flags, which the lines after
// it (and later levels) may read.
struct ChoiceOption {
    std::string text;               // the option's term
    std::string id;                 // its "id", else its text term
    std::vector<std::string> sets;  // the flags picking it sets
    bool remember = false;          // picking it shows the "she will remember that" line
    std::string place;
};
struct SmallChoiceData {
    bool present = false;
    double at = 0;
    std::string text;  // the prompt's term
    std::vector<ChoiceOption> options;
};

struct GirlData {
    std::vector<int> liked;
    std::string endingStory;
    std::string falseStory;
    bool present = false;
};

// Where the man speaks the chosen answer back: on by default at the branch start.
struct EchoData {
    bool on = true;
    std::optional<double> at, dur;
};

struct QuestionData {
    bool present = false;
    EchoData echo;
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
    float face = 0;  // degrees its front turns from the camera toward +x ("face"; a seat's front is where its sitter looks)
};

struct ChapterData {
    bool present = false;
    std::string title;  // term
    std::string recap;  // term
    double dur = 5.0;   // seconds the card stays (the opening's lines start after it)
    // Recaps that replace `recap` when their conditions hold (the first that holds wins), so
    // the card follows what happened: "recaps": [{"if": {"L13": "wrong"}, "recap": term}].
    std::vector<std::pair<std::vector<Condition>, std::string>> recaps;
};

struct LevelData {
    std::string file;
    bool refused = false;  // the reader found a fault: the game never plays it (the checker still looks at it)
    int index = -1;
    std::string place;
    double duration = 0;
    std::vector<std::pair<std::string, glm::vec2>> cast;
    std::vector<PropData> props;
    std::optional<double> fallPoint;  // read, not played until the mini-game is in the scene
    std::vector<Beat> script;
    QuestionData question;
    SmallChoiceData choice;  // the level's smaller choice, before its question
    std::vector<std::pair<std::string, std::vector<Beat>>> groups;  // in file order
    ChapterData chapter;      // a chapter card over the level's first seconds
    std::string previously;   // the one-line recap shown when a player resumes at this level
    // Recaps that replace `previously` when their conditions hold (the first that holds wins):
    // "previouslyRecaps": [{"if": {"L24": "wrong"}, "recap": term}].
    std::vector<std::pair<std::vector<Condition>, std::string>> previouslyRecaps;
};

extern const char* const kGirlKeys[3];  // "dreamy", "humorous", "mature"

// Who a level is played for: the girl (0 to 2, or -1 for every girl), the stored heart score at
// the level's start (none: every score) and the choices made so far (none: every choice).
struct PlayFor {
    int girl = -1;
    std::optional<int> hearts;
    const StoryChoices* choices = nullptr;
};
// Whether a beat plays for that girl, score and choices.
bool BeatPlays(const Beat& b, const PlayFor& who);
// The chapter card's recap for those choices.
const std::string& ChapterRecap(const ChapterData& chapter, const PlayFor& who);
// The resume recap ("previously") for the choices made.
const std::string& PreviouslyRecap(const LevelData& level, const PlayFor& who);
// The group a right or wrong answer plays at a level other than the last (the branch rule).
std::string BranchOf(const LevelData& level, int answer, int girl);
// The verdict of an answer for a girl: right by its own word or her liked list, best when
// right and marked best.
Verdict VerdictOf(const LevelData& level, int answer, int girl);
// The record of a choice: the answer's id and verdict, and the flags it sets with the beats of
// the opening and of its branch that play for those choices (the last level's score-chosen
// ending groups set none: nothing follows them).
ChosenAnswer ChoiceOf(const LevelData& level, int answer, Verdict verdict);
void AddFlagsOf(const LevelData& level, int answer, int girl, const PlayFor& who, std::set<std::string>& flags);
// The levels whose answers later content reads: named by a level condition, or setting a
// flag some condition reads.
std::set<int> RememberedLevels(const std::vector<const LevelData*>& levels);  // nulls are skipped
// Whether a level's beats or card read its own answer: then what plays is chosen again once
// the answer is known.
bool ReadsOwnAnswer(const LevelData& level);
// The record after picking option `option` of the level's smaller choice: the flags of its
// other options go (a level played again may be picked differently), the option's own come.
void ApplySmallChoice(const LevelData& level, int option, StoryChoices& choices);
// The marker the smaller choice waits at, in the opening's director track.
inline constexpr const char* kSmallChoiceMarker = "SmallChoice";

// The members beyond the core format, each read by its own small function
// (LevelContentExtras.cpp); problems go to `issues` with the file and place.
void ReadBeatConditions(const nlohmann::json& b, Beat& beat, const std::string& file, std::vector<ContentIssue>& issues);
void ReadAnswerTone(const nlohmann::json& a, AnswerData& answer, const std::string& file, std::vector<ContentIssue>& issues);
void ReadLevelExtras(const nlohmann::json& doc, LevelData& out, std::vector<ContentIssue>& issues);

// Reads one level file into memory, then as ReadLevelText. Returns false when the file is
// refused: it cannot be read, or any member is missing, of the wrong type or out of range (each
// fault is one issue with file and place).
bool LoadLevelFile(const std::string& path, LevelData& out, std::vector<ContentIssue>& issues);
bool ReadLevelText(const std::string& text, const std::string& file, LevelData& out, std::vector<ContentIssue>& issues);
// Every content/levels/level_NN.json in index order. A file that read into a level with a valid
// index but had faults is kept with `refused` set (the checker still cross-checks it; the game
// never plays it); a file that gave no level at all is left out. The issues say why.
std::vector<LevelData> LoadAllLevels(const std::string& dir, std::vector<ContentIssue>& issues);

}  // namespace kemora
