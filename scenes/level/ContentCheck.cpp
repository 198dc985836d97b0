// Content checker: loads every level and every language table and cross-checks them.
#include "scenes/level/ContentCheck.h"

#include <algorithm>
#include <set>

#include "engine/core/Localization.h"
#include "game/story/StoryConstants.h"
#include "game/story/TimelineEvent.h"
#include "scenes/level/LevelTimeline.h"

namespace kemora {

std::string ContentReport::Summary() const {
    return "content ok: " + std::to_string(levels) + " levels, " + std::to_string(questions) + " questions, " +
           std::to_string(groups) + " branch groups, " + std::to_string(terms) + " terms in every language";
}

namespace {

void CheckBeats(const LevelData& l, const std::vector<Beat>& beats, std::set<std::string>& terms,
                std::vector<ContentIssue>& out) {
    for (const Beat& b : beats) {
        if (b.kind == BeatKind::say) terms.insert(b.text);
        if (b.kind != BeatKind::call) continue;
        if (b.target == kJumpSwitchName) continue;
        if (!TimelineEvent::HasMarkerOperation(b.target))
            out.push_back({l.file, b.place, "calls \"" + b.target + "\", which the director does not have"});
        if (b.target == "StopAndShowMenu" && !l.question.present)
            out.push_back({l.file, b.place, "a question marker, but the level has no question record"});
    }
}

}  // namespace

ContentReport CheckContent(const std::string& contentDir) {
    ContentReport r;
    Localization::Load(contentDir + "/loc");
    std::vector<LevelData> levels = LoadAllLevels(contentDir + "/levels", r.issues);
    std::set<int> seen;
    std::set<std::string> allTerms;
    for (const LevelData& l : levels) {
        ++r.levels;
        if (!seen.insert(l.index).second)
            r.issues.push_back({l.file, "index", "level " + std::to_string(l.index) + " is defined twice"});
        std::set<std::string> groups;
        for (auto& [name, beats] : l.groups) groups.insert(name);
        r.groups += static_cast<int>(groups.size());
        auto needGroup = [&](const std::string& name, const std::string& place, const std::string& who) {
            if (!name.empty() && !groups.count(name))
                r.issues.push_back({l.file, place, who + " names group \"" + name + "\", which the timeline lacks"});
        };
        std::set<std::string> terms;
        CheckBeats(l, l.script, terms, r.issues);
        for (auto& [name, beats] : l.groups) CheckBeats(l, beats, terms, r.issues);
        if (l.fallPoint && (*l.fallPoint < 0 || *l.fallPoint > l.duration))
            r.issues.push_back({l.file, "fallPoint", "lies outside the level's duration"});
        if (!groups.count("ending1"))
            r.issues.push_back({l.file, "groups", "has no group \"ending1\", which every level start selects"});
        if (l.index == story::kLastLevel)
            for (const char* g : {"false1.1", "false1.2", "false1.3", "false2.1", "false2.2", "false2.3", "ending1",
                                  "ending2", "ending3"})
                needGroup(g, "groups", "the last level's heart-score ending");
        const QuestionData& q = l.question;
        if (q.present) {
            ++r.questions;
            terms.insert(q.text);
            if (q.at < 0 || q.at > l.duration)
                r.issues.push_back({l.file, "question.at", "lies outside the level's duration"});
            for (const AnswerData& a : q.answers) {
                terms.insert(a.text);
                needGroup(a.EndingName, a.place + ".EndingName", "the answer");
                for (int g = 0; g < 3; ++g) {
                    if (!a.girls[g].present)
                        r.issues.push_back({l.file, a.place, std::string("has no Ending record for \"") + kGirlKeys[g] + "\""});
                    else
                        needGroup(a.girls[g].ending, a.place + "." + kGirlKeys[g] + ".ending", "the answer");
                }
            }
            for (int g = 0; g < 3; ++g) {
                std::string place = std::string("question.girls.") + kGirlKeys[g];
                const GirlData& gd = q.girls[g];
                if (!gd.present) {
                    r.issues.push_back({l.file, "question.girls", std::string("has no record for \"") + kGirlKeys[g] + "\""});
                    continue;
                }
                needGroup(gd.endingStory, place + ".endingStory", "the record");
                needGroup(gd.falseStory, place + ".falseStory", "the record");
                for (int i : gd.liked)
                    if (i < 0 || i >= static_cast<int>(q.answers.size()))
                        r.issues.push_back({l.file, place + ".liked", "lists answer " + std::to_string(i) + ", which does not exist"});
            }
        }
        for (const std::string& t : terms) {
            allTerms.insert(t);
            for (const auto& lang : Localization::languages())
                if (!Localization::Has(t, lang.name))
                    r.issues.push_back({l.file, "term " + t, "missing from the " + lang.name + " table (loc/" + lang.code + ".json)"});
        }
    }
    if (Localization::languages().empty()) r.issues.push_back({"loc", "", "no language table found"});
    if (levels.empty()) r.issues.push_back({"levels", "", "no level files found"});
    r.terms = static_cast<int>(allTerms.size());
    return r;
}

}  // namespace kemora
