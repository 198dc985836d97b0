// The level format's conditional beats (girl, hearts and choices), answer ids, tones and flags, chapter cards and resume recaps: read by
// small functions the core reader calls, so the core stays as it was.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <nlohmann/json.hpp>

#include "scenes/level/LevelContent.h"

namespace kemora {

namespace {

using nlohmann::json;

// The index returned is also the girl's place in the `girls` arrays and her bit in Beat::girls. An
// unknown key gives -1, and callers must test for that before they shift or index by it.
int GirlIndex(const std::string& key) {
    for (int g = 0; g < 3; ++g)
        if (key == kGirlKeys[g]) return g;
    return -1;
}

// A missing key gives nothing and no issue, which BeatPlays takes as no limit; a wrong type also
// gives nothing but is reported. A number written 3.0 is refused too, since the JSON library holds
// it as a float.
std::optional<int> Hearts(const json& b, const char* key, const std::string& file, const std::string& place,
                          std::vector<ContentIssue>& issues) {
    auto it = b.find(key);
    if (it == b.end()) return std::nullopt;
    if (!it->is_number_integer()) {
        issues.push_back({file, place, std::string("\"") + key + "\" must be a whole number of hearts"});
        return std::nullopt;
    }
    return it->get<int>();
}

// A flag or id: a plain word of letters, digits, "_", "-" and ".".
bool ChoiceWord(const std::string& s) {
    // ReadIf relies on the empty string failing here: it turns an entry that is no string, or a
    // lone "!", into an empty word.
    if (s.empty() || s.size() > 64) return false;
    // The character is unsigned because std::isalnum is undefined for the negative values a plain
    // char can hold.
    for (unsigned char c : s)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

// "L13" -> 13.
std::optional<int> LevelKey(const std::string& key) {
    if (key.size() < 2 || key[0] != 'L') return std::nullopt;
    // One character that is no digit is enough to give nothing, so ReadIf goes on to treat a key
    // such as "Lights" or "L2b" as a flag name.
    for (size_t i = 1; i < key.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(key[i]))) return std::nullopt;
    return ParseIntInRange(key.substr(1), 0, kMaxLevelIndex);
}

// "if": "flag", "!flag", or an object of "L<n>": verdict / id / list of them and
// "flag": true / false, all of which must hold.
std::vector<Condition> ReadIf(const json& v, const std::string& file, const std::string& place,
                              std::vector<ContentIssue>& issues) {
    // A faulty condition is reported and left out while the others are still gathered. An empty
    // result therefore always comes with an issue, which matters because ConditionsHold takes an
    // empty list as true.
    std::vector<Condition> out;
    const std::string where = place.empty() ? "if" : place + ".if";
    auto flagCondition = [&](std::string name, bool set) {
        // A leading "!" flips the wanted state rather than clearing it, so {"!met": false} asks
        // for `met` to be set. One "!" is taken off; a second one fails ChoiceWord.
        if (!name.empty() && name[0] == '!') {
            set = !set;
            name = name.substr(1);
        }
        if (!ChoiceWord(name)) {
            issues.push_back({file, where, "\"" + name + "\" is not a flag name (letters, digits, _ - .)"});
            return;
        }
        Condition c;
        c.kind = Condition::Kind::flag;
        c.flag = name;
        c.set = set;
        out.push_back(std::move(c));
    };
    if (v.is_string()) {
        flagCondition(v.get<std::string>(), true);
    } else if (v.is_object() && !v.empty()) {
        for (const auto& [key, value] : v.items()) {
            // The level form is tried first, so inside an object "L13" cannot be a flag: {"L13":
            // true} ends in the level issue, because a boolean leaves `values` empty. A bare
            // string "L13" does not come through here and is read as a flag.
            if (std::optional<int> level = LevelKey(key)) {
                Condition c;
                c.kind = Condition::Kind::level;
                c.level = *level;
                std::vector<json> values;
                if (value.is_string()) values.push_back(value);
                else if (value.is_array()) values.assign(value.begin(), value.end());
                size_t negated = 0;
                // Words that fail ChoiceWord are skipped without a report; the size comparison
                // below catches them, so the whole condition gets one issue.
                for (const json& w : values) {
                    std::string word = w.is_string() ? w.get<std::string>() : "";
                    if (!word.empty() && word[0] == '!') {
                        ++negated;
                        word = word.substr(1);
                    }
                    if (ChoiceWord(word)) c.values.push_back(word);
                }
                c.set = negated == 0;
                // `set` covers the whole condition, so a list is negated throughout or not at all:
                // ["!best", "!right"] counts 2 of 2 and gives `set` false, while ["!best",
                // "right"] counts 1 of 2 and is refused.
                if (c.values.empty() || c.values.size() != values.size() || (negated && negated != values.size())) {
                    issues.push_back({file, where + "." + key,
                                      "must be best, right, wrong or an answer id (or a list of them; \"!\" before each: none of them)"});
                    continue;
                }
                out.push_back(std::move(c));
            } else if (value.is_boolean()) {
                flagCondition(key, value.get<bool>());
            } else {
                issues.push_back({file, where + "." + key, "a flag takes true or false; a level is written L<number>"});
            }
        }
    } else {
        issues.push_back({file, where, "must be a flag name or an object of conditions"});
    }
    return out;
}

// "sets": "flag" or a list of flags.
std::vector<std::string> ReadSets(const json& o, const std::string& file, const std::string& place,
                                  std::vector<ContentIssue>& issues) {
    std::vector<std::string> out;
    auto it = o.find("sets");
    if (it == o.end()) return out;
    std::vector<json> names;
    if (it->is_string()) names.push_back(*it);
    else if (it->is_array()) names.assign(it->begin(), it->end());
    for (const json& n : names)
        if (n.is_string() && ChoiceWord(n.get<std::string>())) out.push_back(n.get<std::string>());
    // An empty list is a fault, unlike a missing "sets". One bad name drops the good ones too:
    // ["met", "a b"] keeps one of two names, so the sizes differ and nothing is returned.
    if (out.empty() || out.size() != names.size()) {
        issues.push_back({file, place + ".sets", "must be a flag name (letters, digits, _ - .) or a list of them"});
        out.clear();
    }
    return out;
}

// One equality serves plain and negated conditions. With no record for the level `a` is null and
// `taken` is false, so "wrong" fails and "!wrong" holds.
bool Holds(const Condition& c, const StoryChoices& choices) {
    if (c.kind == Condition::Kind::flag) return choices.Has(c.flag) == c.set;
    const ChosenAnswer* a = choices.At(c.level);
    // Each value is matched against the answer's single verdict word or its id, so a best answer
    // does not match "right": a condition meant for both must list both.
    const bool taken = a && std::any_of(c.values.begin(), c.values.end(), [&](const std::string& v) {
        return v == VerdictName(a->verdict) || (!a->id.empty() && v == a->id);
    });
    return taken == c.set;
}

}  // namespace

// An empty list holds, so a beat without "if" passes for any choices.
bool ConditionsHold(const std::vector<Condition>& when, const StoryChoices& choices) {
    return std::all_of(when.begin(), when.end(), [&](const Condition& c) { return Holds(c, choices); });
}

// File order decides between recaps that both hold, so a narrow condition must stand before a wide
// one. The reference points into `chapter`, which must stay alive and unchanged while it is used.
const std::string& ChapterRecap(const ChapterData& chapter, const PlayFor& who) {
    if (who.choices)
        for (const auto& [when, recap] : chapter.recaps)
            if (ConditionsHold(when, *who.choices)) return recap;
    return chapter.recap;
}

// The same walk as ChapterRecap over the level's own list; the girl and hearts in `who` play no
// part.
const std::string& PreviouslyRecap(const LevelData& level, const PlayFor& who) {
    if (who.choices)
        for (const auto& [when, recap] : level.previouslyRecaps)
            if (ConditionsHold(when, *who.choices)) return recap;
    return level.previously;
}

// Looks from the most specific source to the least: the girl's own ending for this answer, then
// the answer's EndingName, then her story for the verdict. An answer or girl out of range gives an
// empty name. Whether the level has a group of that name is not checked here.
std::string BranchOf(const LevelData& level, int answer, int girl) {
    const QuestionData& q = level.question;
    if (answer < 0 || answer >= static_cast<int>(q.answers.size()) || girl < 0 || girl > 2) return "";
    const AnswerData& a = q.answers[static_cast<size_t>(answer)];
    if (!a.girls[girl].ending.empty()) return a.girls[girl].ending;
    if (!a.EndingName.empty()) return a.EndingName;
    return VerdictOf(level, answer, girl) == Verdict::wrong ? q.girls[girl].falseStory : q.girls[girl].endingStory;
}

// The girl's own ending word outweighs her liked list. With answer 2 in `liked`, an empty ending
// gives right and "false_1" gives wrong; with 2 not in it, "ending_1" still gives right. The words
// are looked for anywhere in the name, so renaming endings can change verdicts.
Verdict VerdictOf(const LevelData& level, int answer, int girl) {
    const QuestionData& q = level.question;
    if (answer < 0 || answer >= static_cast<int>(q.answers.size()) || girl < 0 || girl > 2) return Verdict::wrong;
    const AnswerGirl& rec = q.answers[static_cast<size_t>(answer)].girls[girl];
    const std::vector<int>& liked = q.girls[girl].liked;
    const bool listed = std::find(liked.begin(), liked.end(), answer) != liked.end();
    const bool right = rec.ending.find("ending") != std::string::npos || (listed && rec.ending.find("false") == std::string::npos);
    // `best` counts only once the answer is right; on a wrong answer the mark has no effect.
    return !right ? Verdict::wrong : rec.best ? Verdict::best : Verdict::right;
}

// The verdict is the caller's and is not worked out again here. An answer out of range still gives
// a record with its number and verdict, but without id and text.
ChosenAnswer ChoiceOf(const LevelData& level, int answer, Verdict verdict) {
    ChosenAnswer c;
    c.answer = answer;
    c.verdict = verdict;
    if (answer >= 0 && answer < static_cast<int>(level.question.answers.size())) {
        c.id = level.question.answers[static_cast<size_t>(answer)].id;
        c.text = level.question.answers[static_cast<size_t>(answer)].text;
    }
    return c;
}

// The first pass gathers the levels and flags that conditions read, the second finds answers
// setting those flags. They cannot be merged, since a flag may be read in a level listed after the
// one that sets it: if an answer in level 3 sets `met` and a beat in level 9 asks for it, the
// result holds 3.
std::set<int> RememberedLevels(const std::vector<const LevelData*>& levels) {
    std::set<int> out;
    std::set<std::string> read;
    auto note = [&](const std::vector<Condition>& when) {
        for (const Condition& c : when) {
            if (c.kind == Condition::Kind::level) out.insert(c.level);
            else read.insert(c.flag);
        }
    };
    for (const LevelData* lp : levels) {
        if (!lp) continue;
        const LevelData& l = *lp;
        for (const Beat& b : l.script) note(b.when);
        for (const auto& [name, beats] : l.groups)
            for (const Beat& b : beats) note(b.when);
        for (const auto& [when, recap] : l.chapter.recaps) note(when);
        for (const auto& [when, recap] : l.previouslyRecaps) note(when);
    }
    for (const LevelData* l : levels)
        if (l)
            for (const AnswerData& a : l->question.answers)
                for (const std::string& f : a.sets)
                    if (read.count(f)) out.insert(l->index);
    return out;
}

// Adds to `flags` without clearing it. `girl` picks the branch while `who` filters the beats, so
// the two should agree. Conditions are tested against who.choices, not `flags`, so a flag gathered
// here does not open a later beat unless the caller makes both the same set.
void AddFlagsOf(const LevelData& level, int answer, int girl, const PlayFor& who, std::set<std::string>& flags) {
    if (answer >= 0 && answer < static_cast<int>(level.question.answers.size()))
        for (const std::string& f : level.question.answers[static_cast<size_t>(answer)].sets) flags.insert(f);
    auto add = [&](const std::vector<Beat>& beats) {
        for (const Beat& b : beats)
            if (!b.sets.empty() && BeatPlays(b, who)) flags.insert(b.sets.begin(), b.sets.end());
    };
    add(level.script);
    // The name is empty for an answer or girl out of range; the opening's flags have been added by
    // then.
    const std::string branch = BranchOf(level, answer, girl);
    for (const auto& [name, beats] : level.groups)
        if (name == branch) add(beats);
}

bool ReadsOwnAnswer(const LevelData& level) {
    // Flags set by the level's own answers count as its answer, beside conditions on its own
    // number. In level 13 a group beat with {"L13": "wrong"} counts, and so does one asking for a
    // flag that an answer there sets.
    std::set<std::string> own;
    for (const AnswerData& a : level.question.answers) own.insert(a.sets.begin(), a.sets.end());
    auto reads = [&](const std::vector<Condition>& when) {
        return std::any_of(when.begin(), when.end(), [&](const Condition& c) {
            return c.kind == Condition::Kind::level ? c.level == level.index : own.count(c.flag) != 0;
        });
    };
    for (const auto& [name, beats] : level.groups)
        for (const Beat& b : beats)
            if (reads(b.when)) return true;
    return false;
}

bool BeatPlays(const Beat& b, const PlayFor& who) {
    if (who.choices && !ConditionsHold(b.when, *who.choices)) return false;
    // With `girls` 5 (binary 101) the beat plays for girls 0 and 2; for girl 1, 5 & 2 is 0 and it
    // is left out. The range test keeps the shift valid.
    if (who.girl >= 0 && who.girl < 3 && !(b.girls & (1u << who.girl))) return false;
    if (who.hearts) {
        // The lower bound is included and the upper is not: at least 3 and below 6 plays at 3, 4
        // and 5.
        if (b.heartsAtLeast && *who.hearts < *b.heartsAtLeast) return false;
        if (b.heartsBelow && *who.hearts >= *b.heartsBelow) return false;
    }
    return true;
}

// beat.place must be filled before the call, because the issues reported here carry it.
void ReadBeatConditions(const json& b, Beat& beat, const std::string& file, std::vector<ContentIssue>& issues) {
    auto it = b.find("for");
    if (it != b.end()) {
        std::vector<json> names;
        if (it->is_string()) names.push_back(*it);
        else if (it->is_array()) names.assign(it->begin(), it->end());
        // ["dreamy", "mature"] gives 1 | 4 = 5; a name given twice changes nothing.
        unsigned mask = 0;
        bool ok = !names.empty();
        for (const json& n : names) {
            int g = n.is_string() ? GirlIndex(n.get<std::string>()) : -1;
            if (g < 0) ok = false;
            else mask |= 1u << g;
        }
        // One unknown name, or an empty list, discards the whole mask and `girls` keeps the value
        // it had.
        if (!ok) issues.push_back({file, beat.place, "\"for\" must name dreamy, humorous or mature (or a list of them)"});
        else beat.girls = mask;
    }
    beat.heartsAtLeast = Hearts(b, "heartsAtLeast", file, beat.place, issues);
    beat.heartsBelow = Hearts(b, "heartsBelow", file, beat.place, issues);
    if (beat.heartsAtLeast && beat.heartsBelow && *beat.heartsAtLeast >= *beat.heartsBelow)
        issues.push_back({file, beat.place, "\"heartsAtLeast\" must be below \"heartsBelow\": the beat could never play"});
    if (auto cond = b.find("if"); cond != b.end()) beat.when = ReadIf(*cond, file, beat.place, issues);
    beat.sets = ReadSets(b, file, beat.place, issues);
}

void ReadAnswerTone(const json& a, AnswerData& answer, const std::string& file, std::vector<ContentIssue>& issues) {
    // answer.text and answer.place must be read before this call. A term with characters
    // ChoiceWord refuses cannot be named in a condition, because ReadIf holds its words to the
    // same test; such an answer needs an "id" to be named.
    answer.id = answer.text;
    if (auto id = a.find("id"); id != a.end()) {
        if (id->is_string() && ChoiceWord(id->get<std::string>())) answer.id = id->get<std::string>();
        else issues.push_back({file, answer.place + ".id", "must be a plain word (letters, digits, _ - .)"});
    }
    answer.sets = ReadSets(a, file, answer.place, issues);
    if (auto r = a.find("remember"); r != a.end()) {
        if (r->is_boolean()) answer.remember = r->get<bool>();
        else issues.push_back({file, answer.place + ".remember", "must be true or false"});
    }
    auto it = a.find("tone");
    // A missing tone ends the function, so a member read below this point would be skipped for
    // answers without one.
    if (it == a.end()) return;
    if (!it->is_string() || GirlIndex(it->get<std::string>()) < 0) {
        issues.push_back({file, answer.place + ".tone", "must be dreamy, humorous or mature"});
        return;
    }
    answer.tone = it->get<std::string>();
}

// A list of {"if": conditions, "recap": term}: recaps that follow what happened.
void ReadRecaps(const json& rs, const std::string& file, const std::string& where,
                std::vector<std::pair<std::vector<Condition>, std::string>>& out, std::vector<ContentIssue>& issues) {
    if (!rs.is_array()) {
        issues.push_back({file, where, "must be a list of {\"if\": ..., \"recap\": term}"});
        return;
    }
    for (size_t i = 0; i < rs.size(); ++i) {
        const json& r = rs[i];
        const std::string place = where + "[" + std::to_string(i) + "]";
        // An entry that is no object gets end() for both, and the test below checks is_object
        // first, so `recap` is read only where it exists.
        auto cond = r.is_object() ? r.find("if") : r.end();
        auto recap = r.is_object() ? r.find("recap") : r.end();
        if (!r.is_object() || cond == r.end() || recap == r.end() || !recap->is_string()) {
            issues.push_back({file, place, "needs \"if\" and \"recap\", a term"});
            continue;
        }
        std::vector<Condition> when = ReadIf(*cond, file, place, issues);
        // Nothing came back only if ReadIf reported a fault. An entry kept with an empty list
        // would hold for any choices and win over every recap after it.
        if (!when.empty()) out.emplace_back(std::move(when), recap->get<std::string>());
    }
}

namespace {

// "choice": {"at": 21.5, "text": term, "options": [{"text": term, "id": word, "sets": flag,
// "remember": true}, ...]}: two to four options, each with a unique id.
void ReadSmallChoice(const json& doc, LevelData& out, std::vector<ContentIssue>& issues) {
    auto it = doc.find("choice");
    if (it == doc.end()) return;
    const std::string& file = out.file;
    if (!it->is_object()) {
        issues.push_back({file, "choice", "must be an object with \"at\", \"text\" and \"options\""});
        return;
    }
    // Gathered in a local and moved to `out` at the end, so an early return leaves out.choice as
    // it was.
    SmallChoiceData c;
    auto at = it->find("at");
    // out.duration must be known by now. NaN compares false both ways, so only the finite test
    // would stop it.
    if (at == it->end() || !at->is_number() || !std::isfinite(at->get<double>()) || at->get<double>() <= 0 ||
        at->get<double>() >= out.duration) {
        issues.push_back({file, "choice.at", "must be a time within the level (seconds, after 0)"});
        return;
    }
    c.at = at->get<double>();
    // This needs the question to be read already. In a level of 30 seconds with its question at
    // 20, a choice at 21.5 passes the test above and is reported here; equal times are refused
    // too.
    if (out.question.present && c.at >= out.question.at)
        issues.push_back({file, "choice.at", "must come before the question"});
    auto text = it->find("text");
    if (text == it->end() || !text->is_string() || text->get<std::string>().empty()) {
        issues.push_back({file, "choice.text", "needs a term"});
        return;
    }
    c.text = text->get<std::string>();
    auto opts = it->find("options");
    if (opts == it->end() || !opts->is_array() || opts->size() < 2 || opts->size() > 4) {
        issues.push_back({file, "choice.options", "must be a list of two to four options"});
        return;
    }
    std::set<std::string> ids;
    for (size_t i = 0; i < opts->size(); ++i) {
        const json& o = (*opts)[i];
        ChoiceOption opt;
        opt.place = "choice.options[" + std::to_string(i) + "]";
        auto t = o.is_object() ? o.find("text") : o.end();
        if (!o.is_object() || t == o.end() || !t->is_string() || t->get<std::string>().empty()) {
            issues.push_back({file, opt.place, "needs \"text\", a term"});
            return;
        }
        opt.text = opt.id = t->get<std::string>();
        if (auto id = o.find("id"); id != o.end()) {
            if (id->is_string() && ChoiceWord(id->get<std::string>())) opt.id = id->get<std::string>();
            else issues.push_back({file, opt.place + ".id", "must be a plain word (letters, digits, _ - .)"});
        }
        // `ids` holds the final ids, text terms included, so an "id" equal to an earlier option's
        // text also clashes.
        if (!ids.insert(opt.id).second) issues.push_back({file, opt.place + ".id", "\"" + opt.id + "\" names two options"});
        opt.sets = ReadSets(o, file, opt.place, issues);
        // The second test spares a faulty "sets", already reported by ReadSets, a second issue.
        if (opt.sets.empty() && o.find("sets") == o.end())
            issues.push_back({file, opt.place, "sets no flag: a choice the story never remembers is no choice"});
        if (auto r = o.find("remember"); r != o.end()) {
            if (r->is_boolean()) opt.remember = r->get<bool>();
            else issues.push_back({file, opt.place + ".remember", "must be true or false"});
        }
        c.options.push_back(std::move(opt));
    }
    c.present = true;
    out.choice = std::move(c);
}

}  // namespace

void ApplySmallChoice(const LevelData& level, int option, StoryChoices& choices) {
    const auto& opts = level.choice.options;
    if (option < 0 || option >= static_cast<int>(opts.size())) return;
    // The picked option's flags are erased too, then put back, and this order matters when options
    // share one. If option 0 sets `a` and `b` and option 1 sets `b`, picking 1 erases both and
    // restores `b`; inserting first would lose it.
    for (const ChoiceOption& o : opts)
        for (const std::string& f : o.sets) choices.flags.erase(f);
    for (const std::string& f : opts[static_cast<size_t>(option)].sets) choices.flags.insert(f);
}

// Call this after the core members are read: ReadSmallChoice uses the file, duration and question
// in `out`.
void ReadLevelExtras(const json& doc, LevelData& out, std::vector<ContentIssue>& issues) {
    ReadSmallChoice(doc, out, issues);
    if (auto it = doc.find("previously"); it != doc.end()) {
        if (it->is_string()) out.previously = it->get<std::string>();
        else issues.push_back({out.file, "previously", "must be a term"});
    }
    if (auto it = doc.find("previouslyRecaps"); it != doc.end()) {
        ReadRecaps(*it, out.file, "previouslyRecaps", out.previouslyRecaps, issues);
        // "previously" has to be read first, as PreviouslyRecap falls back on it.
        if (out.previously.empty() && !out.previouslyRecaps.empty())
            issues.push_back({out.file, "previouslyRecaps", "needs \"previously\", the recap when none of them holds"});
    }
    auto it = doc.find("chapter");
    if (it == doc.end()) return;
    if (!it->is_object()) {
        issues.push_back({out.file, "chapter", "must be an object with \"title\" and \"recap\""});
        return;
    }
    ChapterData& c = out.chapter;
    // Both are required even when "recaps" is given, since ChapterRecap falls back on the plain
    // recap.
    for (auto [key, field] : {std::pair{"title", &c.title}, std::pair{"recap", &c.recap}}) {
        auto v = it->find(key);
        if (v == it->end() || !v->is_string())
            issues.push_back({out.file, "chapter", std::string("needs \"") + key + "\", a term"});
        else
            *field = v->get<std::string>();
    }
    if (auto d = it->find("dur"); d != it->end()) {
        // Zero and negative values are reported and the default of 5 seconds stays.
        if (d->is_number() && d->get<double>() > 0) c.dur = d->get<double>();
        else issues.push_back({out.file, "chapter.dur", "must be a positive number of seconds"});
    }
    if (auto rs = it->find("recaps"); rs != it->end()) ReadRecaps(*rs, out.file, "chapter.recaps", c.recaps, issues);
    // An empty string passes the type test above, yet an empty title or recap leaves the card not
    // present.
    c.present = !c.title.empty() && !c.recap.empty();
}

}  // namespace kemora
