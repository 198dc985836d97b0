// What the player chose in a girl's story: the answer taken at each level (its number, its id
// and its verdict) and the named flags those answers and the beats that played have set. Kept
// per girl in the preference store ("CHOICES_N", beside her level and hearts), so it is saved
// with her progress in the same atomic write, and cleared when her story starts over.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace kemora {

// How an answer was judged for the girl played: exclusive, so "right" is a right answer that
// is not her best one.
enum class Verdict { best, right, wrong };
const char* VerdictName(Verdict v);               // "best", "right", "wrong"
std::optional<Verdict> VerdictFromName(const std::string& word);

struct ChosenAnswer {
    int answer = -1;   // the answer's position in the question (from 0)
    std::string id;    // the answer's id (its "id", or its text term)
    Verdict verdict = Verdict::wrong;
    std::string text;          // the answer's text term (what the backlog shows)
    bool remembered = false;   // later content reads this answer or a flag it sets
    bool operator==(const ChosenAnswer&) const = default;
};

struct StoryChoices {
    std::map<int, ChosenAnswer> answers;  // by level
    std::set<std::string> flags;
    bool operator==(const StoryChoices&) const = default;

    const ChosenAnswer* At(int level) const;
    bool Has(const std::string& flag) const { return flags.count(flag) != 0; }

    // The stored form: {"answers":{"13":{"answer":1,"id":"L13_A2","verdict":"wrong","text":"L13_A2",
    // "remembered":true}},"flags":[...]} ("text" and "remembered" may be left out).
    std::string ToText() const;
    // None when the text is not a whole, valid record (every value is checked).
    static std::optional<StoryChoices> FromText(const std::string& text);

    // The record of girl 0..2 in the store (empty when absent; a damaged value reads as empty
    // with one log line and stays in the store untouched until the next choice replaces it).
    static StoryChoices Load(int girl);
    // Writes girl's record and saves the store; false when the save failed (logged).
    static bool Save(int girl, const StoryChoices& choices);
    // Her story starts over: the record goes with her level and hearts.
    static void Reset(int girl);

    // The question flow's hand-off: the player answered `answer` at `level` for `girl`. The
    // handler (set by the level scene, which knows the level's content) records the choice
    // with its id and flags and rebuilds what depends on it; without one, the answer's number
    // and verdict are recorded with its id left empty.
    using AnswerHandler = std::function<void(int girl, int level, int answer, Verdict verdict)>;
    static AnswerHandler onAnswer;
    static void Chosen(int girl, int level, int answer, Verdict verdict);
};

}  // namespace kemora
