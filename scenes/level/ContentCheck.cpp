// Content checker: loads every level and every language table and cross-checks them.
#include "scenes/level/ContentCheck.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "engine/audio/AudioClip.h"
#include "engine/core/ContentFile.h"
#include "engine/core/Localization.h"
#include "game/dialogue/LineFit.h"
#include "game/characters/CharacterDesc.h"
#include "game/characters/ModelCharacter.h"
#include "game/characters/StageSets.h"
#include "game/characters/StoryClips.h"
#include "game/dialogue/NameTokens.h"
#include "game/story/StoryConstants.h"
#include "scenes/level/MiniGameStage.h"
#include "game/story/TimelineEvent.h"
#include "scenes/level/Bubbles.h"
#include "scenes/level/LevelTimeline.h"

namespace kemora {

namespace {
// The missing-file check in CheckContent counts up to this number, while its message spells out "0
// .. 33" as text, so the two have to change together.
constexpr int kStoryLevelCount = 34;  // levels 0 to 33 make the story
}

// Builds the line from the counters alone and never looks at the issues, so its "content ok" holds
// just for a report whose issue list is empty.
std::string ContentReport::Summary() const {
    return "content ok: " + std::to_string(levels) + " levels, " + std::to_string(questions) + " questions, " +
           std::to_string(groups) + " branch groups, " + std::to_string(terms) + " terms in every language";
}

namespace {

// Runs once per section of a level, the script and then each group, with one shared `terms` set.
// The spoken terms therefore pile up for the language lookup at the end of CheckContent, while
// faults go straight to `out`.
void CheckBeats(const LevelData& l, const std::vector<Beat>& beats, std::set<std::string>& terms,
                std::vector<ContentIssue>& out) {
    for (const Beat& b : beats) {
        if (b.kind == BeatKind::say) terms.insert(b.text);
        if (b.kind != BeatKind::call) continue;
        // The jump switch is let through before the director's operations are looked up.
        // CheckStoryExtras examines it instead, as the start of the part that must end before the
        // jump time.
        if (b.target == kJumpSwitchName) continue;
        if (!TimelineEvent::HasMarkerOperation(b.target))
            out.push_back({l.file, b.place, "calls \"" + b.target + "\", which the director does not have"});
        if (b.target == "StopAndShowMenu" && !l.question.present)
            out.push_back({l.file, b.place, "a question marker, but the level has no question record"});
        // Reported even when the director has the operation: the level's "choice" member puts this
        // marker in place, so one written by hand among the beats is refused.
        if (b.target == kSmallChoiceMarker)
            out.push_back({l.file, b.place, "the smaller choice's marker is placed by the level's \"choice\" member"});
    }
}

// Every character description must parse, and every sound must pass the checks it meets before
// the mixer gets it.
void CheckCharactersAndSounds(const std::string& contentDir, std::vector<ContentIssue>& out) {
    namespace fs = std::filesystem;
    // With an error code the directory calls report failure here instead of throwing. A folder
    // that can't be opened gives an empty list and no issue, and a failure halfway leaves the
    // files found so far to be checked.
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto it = fs::directory_iterator(contentDir + "/characters", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".json") files.push_back(it->path());
    // Directory iteration has no promised order; sorting makes the issues come out in the same
    // order on every machine.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        std::string name = "characters/" + p.filename().string(), text, why;
        if (!ReadFileInside(contentDir, p.string(), text, why)) {
            out.push_back({name, "", why});
            continue;
        }
        // A model the description names must load as a character model: the game would
        // otherwise fall back to the proportions without anyone noticing.
        CharacterDesc d = ReadCharacterDesc(text, name, out);
        // A description without a model is accepted as it is. A named one is really loaded here,
        // and the loader's own error text becomes the issue.
        if (!d.model.empty())
            if (CharacterModelLoad load = LoadCharacterModel(contentDir, d.model); !load.model)
                out.push_back({name, "model", load.error});
    }
    files.clear();
    for (auto it = fs::directory_iterator(contentDir + "/sounds", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".wav" || it->path().extension() == ".ogg") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        std::string name = "sounds/" + p.filename().string(), bytes, why;
        // Both steps write their reason into `why`, and decoding starts only after a successful
        // read, so the single report carries the reason of whichever step failed.
        if (!ReadFileInside(contentDir, p.string(), bytes, why) || !AudioClip::Decode(p.stem().string(), bytes, 48000, why))
            out.push_back({name, "", why});
    }
}

// Stops at the first opening brace that starts neither known placeholder, so a lone "{" counts as
// unknown too. In "Hi {her}, {x}" the brace at 3 matches and the search goes on; the one at 10
// does not, and the result is true. The lengths 5 and 4 are those of "{her}" and "{me}" and must
// follow any change to the tokens.
bool HasUnknownToken(const std::string& text) {
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        if (text.compare(open, 5, kHerToken) == 0 || text.compare(open, 4, kMeToken) == 0) continue;
        return true;
    }
    return false;
}

bool HasToken(const std::string& text) {
    return text.find(kHerToken) != std::string::npos || text.find(kMeToken) != std::string::npos;
}

// The conditional beats, name placeholders, chapter cards and resume recaps.
void CheckStoryExtras(const LevelData& l, std::set<std::string>& terms, std::vector<ContentIssue>& out) {
    if (l.chapter.present) {
        terms.insert(l.chapter.title);
        terms.insert(l.chapter.recap);
        // Which recap is shown depends on the player's earlier answers, so every variant must
        // exist in every language, not just the default one.
        for (const auto& [when, recap] : l.chapter.recaps) terms.insert(recap);
        // The comparison is strict: with a card of 5 s, a line at 4.9 is reported and one at
        // exactly 5 passes. The message cuts the number to four characters, so 5 reads "5.00" and
        // 12.5 reads "12.5".
        for (const Beat& b : l.script)
            if (b.kind == BeatKind::say && BeatPlays(b, {}) && b.at < l.chapter.dur)
                out.push_back({l.file, b.place, "a line under the chapter card: start it at " +
                                                    std::to_string(l.chapter.dur).substr(0, 4) + " s or later"});
    }
    if (!l.previously.empty()) {
        terms.insert(l.previously);
        for (const auto& [when, recap] : l.previouslyRecaps) terms.insert(recap);
        // No level file names this term. LevelStartCards asks for it by this literal as the
        // banner's title, so it is added here to have its translations checked.
        terms.insert("UI_Previously");
    } else if (l.index > 0) {
        out.push_back({l.file, "previously", "a level a player can resume at needs its one-line recap"});
    }
    // `girls` is a bit mask with one bit per girl, so 7 means all three; 5, for example, leaves
    // out girl 1. Anything narrower, a heart limit or a story condition makes the beat one that
    // some players would not get.
    auto conditional = [](const Beat& b) { return b.girls != 7 || b.heartsAtLeast || b.heartsBelow || !b.when.empty(); };
    auto checkSection = [&](const std::vector<Beat>& beats) {
        for (const Beat& b : beats) {
            if (b.kind == BeatKind::call && b.target == "NeckTimeLine" && conditional(b))
                out.push_back({l.file, b.place, "the level end plays for every girl and score: it takes no condition"});
            if (b.kind == BeatKind::call && b.target == "StopFall" && conditional(b))
                out.push_back({l.file, b.place, "the mini-game point plays for every girl and score: it takes no condition"});
            if (b.kind == BeatKind::anim && !StoryClip(b.state))
                out.push_back({l.file, b.place, "no animation state \"" + b.state + "\" (docs/CONTENT.md lists them)"});
        }
    };
    checkSection(l.script);
    for (auto& [name, beats] : l.groups) {
        checkSection(beats);
        auto is = [](const Beat& b, BeatKind kind, const char* target) { return b.kind == kind && b.target == target; };
        // Asks for a level end anywhere in the group, at any time. Whether it comes early enough
        // for the scores that do not jump is tested separately below.
        if (std::none_of(beats.begin(), beats.end(), [&](const Beat& b) { return is(b, BeatKind::call, "NeckTimeLine"); }))
            out.push_back({l.file, "groups." + name, "never ends the level: add {\"call\": \"NeckTimeLine\"}"});
        // With the heart-score jump, what lies between the switch and the jump time is the
        // ending of the scores that do not jump: it must reveal, close and stop before the jump.
        auto sw = std::find_if(beats.begin(), beats.end(), [&](const Beat& b) { return is(b, BeatKind::call, kJumpSwitchName); });
        if (sw == beats.end()) continue;
        // A switch whose argument is not a number is measured against 175.15.
        const double jumpTo = sw->arg.kind == MarkerArgument::Kind::Number ? sw->arg.number : 175.15;
        std::vector<const Beat*> tail;
        // Both ends are excluded: for a switch at 100 and a jump to 175.15, a beat at 120 belongs
        // to the tail, while one at 175.15 is already part of what the jump leads to. With nothing
        // in between, no ending is demanded.
        for (const Beat& b : beats)
            if (b.at > sw->at && b.at < jumpTo) tail.push_back(&b);
        if (tail.empty()) continue;
        for (const char* need : {"EndingReveal", "EndPanel"})
            if (std::none_of(tail.begin(), tail.end(), [&](const Beat* b) { return is(*b, BeatKind::show, need); }))
                out.push_back({l.file, "groups." + name, std::string("the part before the jump time never shows ") + need});
        // The level end is asked for again because the one found above may lie after the jump
        // time, where it would satisfy the group but not the scores that stay.
        for (const char* need : {"NeckTimeLine", "Stop"})
            if (std::none_of(tail.begin(), tail.end(), [&](const Beat* b) { return is(*b, BeatKind::call, need); }))
                out.push_back({l.file, "groups." + name, std::string("the part before the jump time must call ") + need +
                                                              ", or it plays on into what follows the jump"});
    }
    // After the answer, the branch keeps talking: no silence over 3 s before its level end (or,
    // at the last level, before the ending switch), for any girl.
    constexpr double kLongestSilence = 3.0;
    if (l.question.present)
        for (auto& [name, beats] : l.groups)
            for (int g = 0; g < 3; ++g) {
                // Just the girl differs between the three passes, so a gap that one girl's own
                // lines fill can still be reported for another.
                PlayFor who{g, {}};
                std::vector<std::pair<double, double>> busy;
                double end = -1;
                for (const Beat& b : beats) {
                    if (!BeatPlays(b, who)) continue;
                    if (b.kind == BeatKind::say || b.kind == BeatKind::think || b.kind == BeatKind::show) busy.emplace_back(b.at, b.at + b.dur);
                    // Takes the earliest end that plays for this girl, whatever the order of the
                    // beats; -1 stands for none found.
                    if (b.kind == BeatKind::call && (b.target == "NeckTimeLine" || b.target == "JumEnding") && (end < 0 || b.at < end))
                        end = b.at;
                }
                // Without an end there is no stretch to measure. A group that lacks the level end
                // altogether has already been reported above.
                if (end < 0) continue;
                // The sweep below walks forward in time and breaks at the first late beat, so the
                // intervals must be ordered by their start.
                std::sort(busy.begin(), busy.end());
                const std::string place = "groups." + name;
                auto report = [&out, &l, &place, g](double from, double gap, const char* what) {
                    char msg[160];
                    std::snprintf(msg, sizeof msg, "for %s, %.1f s of silence %s %.1f s", kGirlKeys[g], gap, what, from);
                    out.push_back({l.file, place, msg});
                };
                // `t` is the moment up to which something has been said or shown, beginning with
                // the question itself. Example: question at 40, lines at 41-45, 43-44 and 49-52,
                // end at 54. The first gap is 1 s, the second line lies inside the first, then 49
                // - 45 = 4 s is reported, and the last 2 s pass.
                double t = l.question.at;
                for (auto [from, to] : busy) {
                    if (from >= end) break;
                    if (from - t > kLongestSilence) report(t, from - t, "from");
                    // The maximum matters for overlaps: a short line ending at 44 inside one that
                    // lasts until 45 must not pull the covered time back and invent a longer
                    // silence.
                    t = std::max(t, to);
                }
                // The level end's own fade follows the last line; a second more is allowed there.
                if (end - t > kLongestSilence + 1.0) report(t, end - t, "before the level end (or the ending switch) from");
            }
    // Looks at the translated text in each language, since one translation may hold a placeholder
    // that another lacks. A term absent from a table is skipped, as CheckContent reports that
    // itself. The empty iterator just gives both branches one type; the null test comes before it
    // could be compared.
    auto lineTerm = [&](const std::string& term, bool lineMayName, const std::string& place) {
        for (const auto& lang : Localization::languages()) {
            const auto* table = Localization::Table(lang.name);
            auto found = table ? table->find(term) : decltype(table->end()){};
            if (!table || found == table->end()) continue;
            const std::string& text = found->second;
            if (HasUnknownToken(text))
                out.push_back({l.file, place, "term " + term + " (" + lang.code + ") has a placeholder other than {her} and {me}"});
            else if (!lineMayName && HasToken(text))
                out.push_back({l.file, place, "term " + term + " (" + lang.code + ") names someone: only spoken lines take {her} and {me}"});
        }
    };
    // A line naming the player needs its nameless form for a player who has chosen no name.
    auto namelessForm = [&](const std::string& term, const std::string& place) {
        for (const auto& lang : Localization::languages()) {
            const auto* table = Localization::Table(lang.name);
            auto found = table ? table->find(term) : decltype(table->end()){};
            if (!table || found == table->end() || found->second.find(kMeToken) == std::string::npos) continue;
            // The nameless form is the same term with the suffix added. It is not among the terms
            // CheckContent looks up, so its absence is reported here, and only for languages whose
            // normal text names the player.
            auto nameless = table->find(term + kNamelessSuffix);
            if (nameless == table->end())
                out.push_back({l.file, place, "term " + term + " (" + lang.code + ") names the player: give it a nameless form " + term +
                                                  kNamelessSuffix + " for a player who has chosen no name"});
            else if (nameless->second.find(kMeToken) != std::string::npos)
                out.push_back({l.file, place, "term " + term + kNamelessSuffix + " (" + lang.code + ") still names the player"});
        }
    };
    auto sayTerms = [&](const std::vector<Beat>& beats) {
        for (const Beat& b : beats)
            if (b.kind == BeatKind::say) {
                lineTerm(b.text, true, b.place);
                namelessForm(b.text, b.place);
            }
    };
    sayTerms(l.script);
    for (auto& [name, beats] : l.groups) sayTerms(beats);
    if (l.question.present) {
        lineTerm(l.question.text, false, "question.text");
        for (const AnswerData& a : l.question.answers) lineTerm(a.text, false, a.place);
    }
    if (l.choice.present) {
        lineTerm(l.choice.text, false, "choice.text");
        for (const ChoiceOption& o : l.choice.options) lineTerm(o.text, false, o.place);
    }
}

}  // namespace

// Splits each line as the bubbles would and counts the pieces, separately per language because
// translations differ in length. Terms missing from a table are passed over, having been reported
// as missing elsewhere.
void CheckLineLengths(const std::vector<LevelData>& levels, std::vector<ContentIssue>& out) {
    constexpr size_t kMostBubbles = 2;
    UseRealTextMeasure();
    for (const auto& lang : Localization::languages()) {
        const auto* table = Localization::Table(lang.name);
        if (!table) continue;
        auto check = [&](const LevelData& l, const std::string& term, const std::string& place, bool screen) {
            auto it = table->find(term);
            if (it == table->end()) return;
            size_t n = SplitForBubbles(it->second, BubbleFitFor(screen, 1.0f)).size();
            if (n > kMostBubbles)
                out.push_back({l.file, place, "line " + term + " needs " + std::to_string(n) + " bubbles in " + lang.name +
                                                  " (at most " + std::to_string(kMostBubbles) + ")"});
        };
        for (const LevelData& l : levels) {
            auto beats = [&](const std::vector<Beat>& bs) {
                for (const Beat& b : bs)
                    if (b.kind == BeatKind::say) check(l, b.text, b.place, IsMessageBubble(l, b));
            };
            beats(l.script);
            for (auto& [name, bs] : l.groups) beats(bs);
            // An answer has no beat of its own, so a default one stands in when asking which kind
            // of bubble the level would use.
            for (const AnswerData& a : l.question.answers) check(l, a.text, a.place + ".text", IsMessageBubble(l, Beat{}));
        }
    }
}

// The language tables have to be loaded first, because later checks read them through
// Localization's static calls. Faults from every step gather in one list and nothing stops at the
// first, so a single run shows them all.
ContentReport CheckContent(const std::string& contentDir) {
    ContentReport r;
    // The same readers the game uses, so whatever the game refuses is reported here.
    Localization::Load(contentDir + "/loc", r.issues);
    std::vector<LevelData> levels = LoadAllLevels(contentDir + "/levels", r.issues);
    CheckMiniGameCaptions(contentDir, r.issues);
    CheckCharactersAndSounds(contentDir, r.issues);
    {
        std::set<int> present;
        for (const LevelData& l : levels) present.insert(l.index);
        for (int i = 0; i < kStoryLevelCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "level_%02d.json", i);
            // A file that is there but failed to load has usually left an issue under its own
            // name, and a second one calling it missing would mislead. The names are built with
            // two digits: index 7 is looked for as "level_07.json".
            if (!present.count(i) && !std::any_of(r.issues.begin(), r.issues.end(), [&](const ContentIssue& x) { return x.file == name; }))
                r.issues.push_back({name, "", "missing: the story needs every level 0 .. 33"});
        }
    }
    // Shared by all levels, so a place used by several is loaded once and its faults name the
    // first level or beat that led to it.
    std::set<std::string> placesChecked;
    std::set<int> seen;
    std::set<std::string> allTerms;
    for (const LevelData& l : levels) {
        ++r.levels;
        // A repeated index is reported, but the level still counts and goes through all the checks
        // below.
        if (!seen.insert(l.index).second)
            r.issues.push_back({l.file, "index", "level " + std::to_string(l.index) + " is defined twice"});
        if (!l.place.empty() && placesChecked.insert(l.place).second) {
            std::vector<ContentFault> placeFaults;
            LoadStageSet(l.place, placeFaults, contentDir);
            for (ContentFault& f : placeFaults) {
                f.message += " (the place of " + l.file + ")";
                r.issues.push_back(std::move(f));
            }
        }
        // A place a beat changes to must load as a level's own place would (read once; a fault
        // names the beat that goes there).
        auto placeBeats = [&](const std::vector<Beat>& beats) {
            for (const Beat& b : beats) {
                if (b.kind != BeatKind::place) continue;
                // An empty target means the beat stays in the level's own place and changes its
                // light, which needs a place to exist.
                if (b.target.empty() && l.place.empty())
                    r.issues.push_back({l.file, b.place, "changes the light of the level's place, but the level has none"});
                // The order of the tests matters: a name enters the set last, after it has proved
                // non-empty and plain, so just the places about to be loaded are remembered.
                if (b.target.empty() || !IsPlainContentName(b.target) || !placesChecked.insert(b.target).second) continue;
                std::vector<ContentFault> placeFaults;
                LoadStageSet(b.target, placeFaults, contentDir);
                for (ContentFault& f : placeFaults) {
                    f.message += " (the place " + l.file + " " + b.place + " goes to)";
                    r.issues.push_back(std::move(f));
                }
            }
        };
        placeBeats(l.script);
        for (const auto& [name, beats] : l.groups) placeBeats(beats);
        std::set<std::string> groups;
        for (auto& [name, beats] : l.groups) groups.insert(name);
        r.groups += static_cast<int>(groups.size());
        // An empty name passes, which lets a record leave a group out; a name that is given must
        // match a group of this same level.
        auto needGroup = [&](const std::string& name, const std::string& place, const std::string& who) {
            if (!name.empty() && !groups.count(name))
                r.issues.push_back({l.file, place, who + " names group \"" + name + "\", which the timeline lacks"});
        };
        // Kept per level, so a missing term is reported once for each level that uses it, however
        // many beats share it. The checks below fill it, and the language lookup has to come after
        // the last of them.
        std::set<std::string> terms;
        CheckBeats(l, l.script, terms, r.issues);
        for (auto& [name, beats] : l.groups) CheckBeats(l, beats, terms, r.issues);
        CheckStoryExtras(l, terms, r.issues);
        // Both ends are allowed: a point at 0 or exactly at the duration passes.
        if (l.fallPoint && (*l.fallPoint < 0 || *l.fallPoint > l.duration))
            r.issues.push_back({l.file, "fallPoint", "lies outside the level's duration"});
        if (!groups.count("ending1"))
            r.issues.push_back({l.file, "groups", "has no group \"ending1\", which every level start selects"});
        // The score picks among these nine at the end, so all must exist whether or not a record
        // names them. ReachableGroups in ChoiceCheck.cpp holds the same list, and the two must
        // stay in step.
        if (l.index == story::kLastLevel)
            for (const char* g : {"false1.1", "false1.2", "false1.3", "false2.1", "false2.2", "false2.3", "ending1",
                                  "ending2", "ending3"})
                needGroup(g, "groups", "the last level's heart-score ending");
        if (l.choice.present) {
            terms.insert(l.choice.text);
            for (const ChoiceOption& o : l.choice.options) terms.insert(o.text);
        }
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
                // Answers are counted from 0: with four of them, 0 to 3 are valid and 4 is
                // reported.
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
    CheckLineLengths(levels, r.issues);
    // Needs the whole list at once, since a condition may read an answer or flag from an earlier
    // level.
    CheckChoices(levels, r.issues);
    // With no language loaded, the per-language loops above run zero times and would find nothing
    // wrong, so the empty case needs its own issue; likewise for levels below.
    if (Localization::languages().empty()) r.issues.push_back({"loc", "", "no language table found"});
    if (levels.empty()) r.issues.push_back({"levels", "", "no level files found"});
    r.terms = static_cast<int>(allTerms.size());
    return r;
}

}  // namespace kemora
