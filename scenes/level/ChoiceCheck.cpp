// The checks of the story's memory: every condition names a level, answer or flag that exists,
// a flag is set somewhere before it is read and on a path that can play, and a beat whose
// conditions can never all hold (for any girl it plays for) is reported.
#include <algorithm>
#include <map>
#include <set>

#include "game/story/StoryConstants.h"
#include "scenes/level/ContentCheck.h"

namespace kemora {

namespace {

// Where a flag is set: by an answer (its position) or by a beat, at a level.
struct FlagSource {
    int level = -1;
    int answer = -1;        // -1: a beat
    bool inGroup = false;   // a beat of a branch group (it plays after the question)
    bool reachable = true;
    double choiceAt = -1;   // set by an option of the level's smaller choice, at this time
};

// A place that reads conditions: a beat (with its girls) or a chapter recap.
struct Reader {
    const LevelData* level = nullptr;
    const std::vector<Condition>* when = nullptr;
    unsigned girls = 7;
    bool afterQuestion = false;  // in a branch group
    std::string place;
    double at = 0;  // when it plays (a recap: the level's start)
};

bool IsVerdictWord(const std::string& v) { return VerdictFromName(v).has_value(); }

// The groups a player can reach at a level: the branches its answers lead to, the groups a
// marker selects, and at the last level its nine score-chosen endings.
std::set<std::string> ReachableGroups(const LevelData& l) {
    std::set<std::string> out;
    for (int a = 0; a < static_cast<int>(l.question.answers.size()); ++a)
        for (int g = 0; g < 3; ++g) out.insert(BranchOf(l, a, g));
    auto named = [&](const std::vector<Beat>& beats) {
        for (const Beat& b : beats) {
            if (b.kind != BeatKind::call) continue;
            if (b.target == "SetOnlyGroupActive" && b.arg.kind == MarkerArgument::Kind::Text) out.insert(b.arg.text);
            if (b.target == "JumEnding") out.insert("ending2");
        }
    };
    named(l.script);
    for (const auto& [name, beats] : l.groups) named(beats);
    if (l.index == story::kLastLevel)
        for (const char* g : {"false1.1", "false1.2", "false1.3", "false2.1", "false2.2", "false2.3", "ending1", "ending2", "ending3"})
            out.insert(g);
    return out;
}

class ChoiceChecker {
public:
    ChoiceChecker(const std::vector<LevelData>& levels, std::vector<ContentIssue>& out) : levels_(levels), out_(out) {
        for (const LevelData& l : levels) byIndex_[l.index] = &l;
    }

    void Run() {
        for (const LevelData& l : levels_) CheckIds(l);
        // The sources first, all counted as reachable; then a beat's own conditions decide
        // whether the flags it sets can ever be set.
        for (const LevelData& l : levels_) CollectSources(l);
        MarkUnreachableBeats();
        for (const LevelData& l : levels_) CollectReaders(l);
        for (const Reader& r : readers_) CheckReader(r);
    }

private:
    const std::vector<LevelData>& levels_;
    std::vector<ContentIssue>& out_;
    std::map<int, const LevelData*> byIndex_;
    std::map<std::string, std::vector<FlagSource>> sources_;
    std::map<const Beat*, std::vector<std::pair<std::string, size_t>>> beatSources_;  // beat -> (flag, index)
    std::vector<Reader> readers_;
    std::map<const LevelData*, std::set<std::string>> reachable_;

    void CheckIds(const LevelData& l) {
        std::set<std::string> ids;
        for (const AnswerData& a : l.question.answers) {
            if (!ids.insert(a.id).second)
                out_.push_back({l.file, a.place + ".id", "\"" + a.id + "\" names two answers of the question"});
            if (IsVerdictWord(a.id))
                out_.push_back({l.file, a.place + ".id", "\"" + a.id + "\" is a verdict word: give the answer another id"});
        }
    }

    void CollectSources(const LevelData& l) {
        for (int a = 0; a < static_cast<int>(l.question.answers.size()); ++a)
            for (const std::string& f : l.question.answers[static_cast<size_t>(a)].sets) sources_[f].push_back({l.index, a, true, true});
        for (const ChoiceOption& o : l.choice.options)
            for (const std::string& f : o.sets) {
                FlagSource src{l.index, -1, false, true};
                src.choiceAt = l.choice.at;
                sources_[f].push_back(src);
            }
        reachable_[&l] = ReachableGroups(l);
        auto add = [&](const std::vector<Beat>& beats, bool inGroup, bool groupReachable) {
            for (const Beat& b : beats)
                for (const std::string& f : b.sets) {
                    sources_[f].push_back({l.index, -1, inGroup, groupReachable});
                    beatSources_[&b].emplace_back(f, sources_[f].size() - 1);
                }
        };
        add(l.script, false, true);
        for (const auto& [name, beats] : l.groups) add(beats, true, reachable_[&l].count(name) != 0);
    }

    // A beat that can never play (its conditions never hold for any girl) sets nothing.
    void MarkUnreachableBeats() {
        for (const LevelData& l : levels_) {
            auto mark = [&](const std::vector<Beat>& beats, bool inGroup) {
                for (const Beat& b : beats) {
                    auto it = beatSources_.find(&b);
                    if (it == beatSources_.end()) continue;
                    if (b.girls != 0 && CanHold(l, b.when, b.girls, inGroup, b.at)) continue;
                    for (auto& [flag, i] : it->second) sources_[flag][i].reachable = false;
                }
            };
            mark(l.script, false);
            for (const auto& [name, beats] : l.groups) mark(beats, true);
        }
    }

    void CollectReaders(const LevelData& l) {
        for (const Beat& b : l.script)
            if (!b.when.empty()) readers_.push_back({&l, &b.when, b.girls, false, b.place, b.at});
        for (const auto& [name, beats] : l.groups)
            for (const Beat& b : beats)
                if (!b.when.empty()) readers_.push_back({&l, &b.when, b.girls, true, b.place, b.at});
        for (size_t i = 0; i < l.chapter.recaps.size(); ++i)
            readers_.push_back({&l, &l.chapter.recaps[i].first, 7, false, "chapter.recaps[" + std::to_string(i) + "]"});
        for (size_t i = 0; i < l.previouslyRecaps.size(); ++i)
            readers_.push_back({&l, &l.previouslyRecaps[i].first, 7, false, "previouslyRecaps[" + std::to_string(i) + "]"});
    }

    // The sources of a flag a reader at `level` (after the question or not) can have seen.
    std::vector<const FlagSource*> Before(const std::string& flag, int level, bool afterQuestion, bool reachableOnly,
                                          double at = 0) const {
        std::vector<const FlagSource*> out;
        auto it = sources_.find(flag);
        if (it == sources_.end()) return out;
        for (const FlagSource& s : it->second) {
            // A smaller choice's flag is there for what plays after the choice in its level.
            const bool earlier = s.level < level || (s.level == level && afterQuestion && s.answer >= 0) ||
                                 (s.level == level && s.choiceAt >= 0 && (afterQuestion || at > s.choiceAt));
            if (earlier && (!reachableOnly || s.reachable)) out.push_back(&s);
        }
        return out;
    }

    // Whether the conditions can all hold for some girl of `girls`: per girl, the answers each
    // named level allows are narrowed by its verdicts and ids and by the flags only that
    // level's answers set; an empty choice at any level means never.
    bool CanHold(const LevelData& l, const std::vector<Condition>& when, unsigned girls, bool afterQuestion, double at = 0) const {
        for (int g = 0; g < 3; ++g) {
            if (!(girls & (1u << g))) continue;
            std::map<int, std::set<int>> allowed;
            auto answersAt = [&](int level) -> std::set<int>* {
                auto found = byIndex_.find(level);
                if (found == byIndex_.end()) return nullptr;
                auto [it, fresh] = allowed.try_emplace(level);
                if (fresh)
                    for (int a = 0; a < static_cast<int>(found->second->question.answers.size()); ++a) it->second.insert(a);
                return &it->second;
            };
            bool possible = true;
            for (const Condition& c : when) {
                if (c.kind == Condition::Kind::level) {
                    std::set<int>* set = answersAt(c.level);
                    if (!set) continue;  // reported as unreadable
                    const LevelData& at = *byIndex_.at(c.level);
                    std::set<int> keep;
                    for (int a : *set) {
                        const std::string verdict = VerdictName(VerdictOf(at, a, g));
                        const std::string& id = at.question.answers[static_cast<size_t>(a)].id;
                        const bool taken = std::any_of(c.values.begin(), c.values.end(), [&](const std::string& v) { return v == verdict || v == id; });
                        if (taken == c.set) keep.insert(a);
                    }
                    *set = keep;
                } else {
                    std::vector<const FlagSource*> src = Before(c.flag, l.index, afterQuestion, true, at);
                    if (src.empty()) {
                        if (c.set) possible = false;  // nothing that plays sets it
                        continue;
                    }
                    const int level = src.front()->level;
                    const bool onlyAnswers = std::all_of(src.begin(), src.end(), [&](const FlagSource* s) {
                        return s->answer >= 0 && s->level == level;
                    });
                    if (!onlyAnswers) continue;
                    std::set<int>* set = answersAt(level);
                    if (!set) continue;
                    std::set<int> setters;
                    for (const FlagSource* s : src) setters.insert(s->answer);
                    std::set<int> keep;
                    for (int a : *set)
                        if (setters.count(a) == static_cast<size_t>(c.set)) keep.insert(a);
                    *set = keep;
                }
            }
            for (const auto& [level, set] : allowed)
                if (set.empty()) possible = false;
            if (possible) return true;
        }
        return false;
    }

    void CheckReader(const Reader& r) {
        const LevelData& l = *r.level;
        bool readable = true;
        for (const Condition& c : *r.when) {
            if (c.kind == Condition::Kind::level) {
                auto found = byIndex_.find(c.level);
                const std::string key = "L" + std::to_string(c.level);
                if (found == byIndex_.end() || !found->second->question.present) {
                    out_.push_back({l.file, r.place, "reads " + key + ", a level without a question"});
                    readable = false;
                    continue;
                }
                if (c.level > l.index || (c.level == l.index && !r.afterQuestion)) {
                    out_.push_back({l.file, r.place, "reads " + key + "'s answer, which is not given yet here"});
                    readable = false;
                    continue;
                }
                for (const std::string& v : c.values) {
                    const auto& as = found->second->question.answers;
                    if (!IsVerdictWord(v) && std::none_of(as.begin(), as.end(), [&](const AnswerData& a) { return a.id == v; })) {
                        out_.push_back({l.file, r.place, "reads " + key + " as \"" + v +
                                                             "\", which is neither best, right, wrong nor one of its answer ids"});
                        readable = false;
                    }
                }
            } else {
                auto it = sources_.find(c.flag);
                if (it == sources_.end()) {
                    out_.push_back({l.file, r.place, "reads flag \"" + c.flag + "\", which nothing sets"});
                    readable = false;
                } else if (Before(c.flag, l.index, r.afterQuestion, false, r.at).empty()) {
                    int first = it->second.front().level;
                    for (const FlagSource& s : it->second) first = std::min(first, s.level);
                    out_.push_back({l.file, r.place, "reads flag \"" + c.flag + "\" before anything sets it (first set at level " +
                                                         std::to_string(first) + ")"});
                    readable = false;
                } else if (Before(c.flag, l.index, r.afterQuestion, true, r.at).empty()) {
                    out_.push_back({l.file, r.place, "reads flag \"" + c.flag + "\", which is set only on paths that never play"});
                    readable = false;
                }
            }
        }
        if (readable && (r.girls == 0 || !CanHold(l, *r.when, r.girls, r.afterQuestion, r.at)))
            out_.push_back({l.file, r.place, "its conditions can never all hold, so it never plays"});
    }
};

}  // namespace

void CheckChoices(const std::vector<LevelData>& levels, std::vector<ContentIssue>& out) {
    ChoiceChecker(levels, out).Run();
}

}  // namespace kemora
