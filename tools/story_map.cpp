// The story map: from the content, read with the game's own level reader, one map per girl of
// the levels, the branch each answer plays for her (best, right or wrong), the conditions on
// her heart score that gate lines, the lines each path reaches and the last level's endings by
// score: a Graphviz graph (story-map/<girl>.dot, drawn as story-map/<girl>.svg) and the tables
// in STORY-MAP.md.
//
//   story_map CONTENT_DIR DOCS_DIR            writes the maps (runs `dot` for the SVGs)
//   story_map --check CONTENT_DIR DOCS_DIR    exit 1 and one line per file that is not current
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Localization.h"
#include "game/progress/GirlKeys.h"
#include "game/story/StoryConstants.h"
#include "scenes/level/LevelContent.h"

using namespace kemora;

namespace {

namespace fs = std::filesystem;


enum class Verdict { best, right, wrong };
const char* VerdictName(Verdict v) { return v == Verdict::best ? "best" : v == Verdict::right ? "right" : "wrong"; }

// The judge of an answer for a girl and the branch it plays, as the director and the level UI
// decide them: the answer's own word for her ("ending..." right, "false..." wrong), else her
// liked list; the branch is that word, else the answer's EndingName, else her own right or
// wrong story.
struct Path {
    int answer;
    Verdict verdict;
    std::string group;
};
Path Judge(const LevelData& l, int a, int g) {
    const AnswerData& ans = l.question.answers[static_cast<size_t>(a)];
    const AnswerGirl& own = ans.girls[g];
    const GirlData& gd = l.question.girls[g];
    bool right;
    if (own.ending.find("ending") != std::string::npos) right = true;
    else if (own.ending.find("false") != std::string::npos) right = false;
    else right = std::find(gd.liked.begin(), gd.liked.end(), a) != gd.liked.end();
    Verdict v = right ? (own.best ? Verdict::best : Verdict::right) : Verdict::wrong;
    std::string group = !own.ending.empty() ? own.ending : !ans.EndingName.empty() ? ans.EndingName
                                                       : right ? gd.endingStory : gd.falseStory;
    return {a, v, group};
}

// A line of a path: its term and the score and choice conditions it plays under ("" for always).
struct Line {
    std::string term, condition;
};
std::string Condition(const Beat& b) {
    std::string c;
    if (b.heartsAtLeast) c = "hearts >= " + std::to_string(*b.heartsAtLeast);
    if (b.heartsBelow) c += (c.empty() ? "" : " and ") + std::string("hearts < ") + std::to_string(*b.heartsBelow);
    // What the player chose: "L13 wrong", "L33 poem|home", "ordered_peach_tea", "not ordered_x".
    for (const kemora::Condition& w : b.when) {
        std::string one;
        if (w.kind == kemora::Condition::Kind::level) {
            one = "L" + std::to_string(w.level) + (w.set ? " " : " not ");
            for (size_t i = 0; i < w.values.size(); ++i) one += (i ? "|" : "") + w.values[i];
        } else {
            one = (w.set ? "" : "not ") + w.flag;
        }
        c += (c.empty() ? "" : " and ") + one;
    }
    return c;
}
std::vector<Line> LinesFor(const std::vector<Beat>& beats, int g) {
    std::vector<Line> out;
    for (const Beat& b : beats)
        if (b.kind == BeatKind::say && (b.girls >> g & 1u)) out.push_back({b.text, Condition(b)});
    return out;
}
const std::vector<Beat>* Group(const LevelData& l, const std::string& name) {
    for (auto& [n, beats] : l.groups)
        if (n == name) return &beats;
    return nullptr;
}

// The lines a branch reaches when it plays from the question on with a stored score: the
// timeline's own calls move it (JumEnding switches to "ending2" below the best score, the
// JumpTimeLine switch jumps with a bad or best score, JumpTime jumps, Stop and NeckTimeLine end
// it), as the director and the switch do.
struct Walked {
    std::vector<Line> lines;
    std::vector<std::string> groups;  // the groups it played, in turn
};
Walked Walk(const LevelData& l, const std::string& start, int hearts, int g) {
    Walked w;
    std::string active = start;
    double t = l.question.at;  // lines from here on show; calls only after it once moved
    bool moved = false;
    for (int guard = 0; guard < 16; ++guard) {
        const std::vector<Beat>* beats = Group(l, active);
        if (!beats) break;
        if (w.groups.empty() || w.groups.back() != active) w.groups.push_back(active);
        std::vector<const Beat*> order;
        for (const Beat& b : *beats) order.push_back(&b);
        std::stable_sort(order.begin(), order.end(), [](const Beat* a, const Beat* b) { return a->at < b->at; });
        double end = l.duration, jumpTo = -1;
        std::string next;
        for (const Beat* b : order) {
            if (b->at < t || (moved && b->at <= t) || b->kind != BeatKind::call) continue;
            const std::string& op = b->target;
            if (op == "JumEnding" && hearts < story::kJumEndingScore) {
                end = b->at, next = "ending2";
            } else if (op == "JumpTimeLine" &&
                       ((hearts >= story::kBadEnding && hearts < story::kGoodEnding) || hearts >= story::kBestEnding || b->at < 30)) {
                end = b->at, next = active;
                jumpTo = b->arg.kind == MarkerArgument::Kind::Number ? b->arg.number : 175.15;
            } else if (op == "JumpTime") {
                end = b->at, jumpTo = b->arg.number, next = active;
            } else if (op == "Stop" || op == "NeckTimeLine") {
                end = b->at;
            } else {
                continue;
            }
            break;
        }
        for (const Beat* b : order)
            if (b->kind == BeatKind::say && (b->girls >> g & 1u) && b->at >= t && b->at < end)
                w.lines.push_back({b->text, Condition(*b)});
        if (next.empty()) break;
        t = jumpTo >= 0 ? jumpTo : end;
        moved = true;
        active = next;
    }
    return w;
}

std::string Dot(const std::string& s) {  // a DOT string's inside
    std::string o;
    for (char c : s) {
        if (c == '"' || c == '\\') o += '\\';
        o += c;
    }
    return o;
}
std::string Cell(std::string s) {  // a Markdown table cell
    for (size_t i = 0; (i = s.find('|', i)) != std::string::npos; i += 2) s.replace(i, 1, "\\|");
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}
std::string Terms(const std::vector<Line>& lines) {
    std::string o;
    for (const Line& l : lines) o += (o.empty() ? "" : ", ") + l.term + (l.condition.empty() ? "" : " (" + l.condition + ")");
    return o.empty() ? "none" : o;
}
std::string Gated(const std::vector<Line>& lines) {  // the lines under a condition, for the graph
    std::string o;
    for (const Line& l : lines)
        if (!l.condition.empty()) o += "\\n" + l.term + " if " + l.condition;
    return o;
}
int Unconditional(const std::vector<Line>& lines) {
    int n = 0;
    for (const Line& l : lines) n += l.condition.empty();
    return n;
}

// The last level's score bands: the lowest score of each, its name and the ending it shows.
struct Band {
    int from, to;  // to: -1 for no top
    const char* ending;
};
std::vector<Band> LastLevelBands() {
    return {{0, story::kBadEnding - 1, "alone"},
            {story::kBadEnding, story::kGoodEnding - 1, "bad"},
            {story::kGoodEnding, story::kBestEnding - 1, "good"},
            {story::kBestEnding, -1, "best"}};
}
std::string BandName(const Band& b) {
    return b.to < 0 ? std::to_string(b.from) + "+ hearts" : std::to_string(b.from) + "-" + std::to_string(b.to) + " hearts";
}
// The group the last level plays for a score (the director's choice by score and girl).
std::string LastLevelGroup(int hearts, int g) {
    static const char* const kAlone[] = {"false1.1", "false1.2", "false1.3"};
    static const char* const kBad[] = {"false2.1", "false2.2", "false2.3"};
    static const char* const kYes[] = {"ending1", "ending2", "ending3"};
    return hearts < story::kBadEnding ? kAlone[g] : hearts < story::kGoodEnding ? kBad[g] : kYes[g];
}
std::string Joined(const std::vector<std::string>& v, const char* sep) {
    std::string o;
    for (const std::string& s : v) o += (o.empty() ? "" : sep) + s;
    return o;
}

struct Map {
    std::string dot, table;
};

Map MapFor(const std::vector<LevelData>& levels, int g) {
    std::ostringstream d, t;
    const std::string girl = kGirlKeys[g];
    d << "digraph \"" << girl << "\" {\n"
      << "  label=\"" << Dot(kGirlPrefKeys[g].defaultName) << " (" << girl << "): the story map\"; labelloc=t; fontsize=20;\n"
      << "  fontname=\"DejaVu Sans\"; rankdir=TB; nodesep=0.25; ranksep=0.35;\n"
      << "  node [fontname=\"DejaVu Sans\", fontsize=10, shape=box, style=\"rounded,filled\", fillcolor=\"#FFF4F7\", color=\"#C9536F\"];\n"
      << "  edge [fontname=\"DejaVu Sans\", fontsize=9];\n";
    t << "### " << kGirlPrefKeys[g].defaultName << " (" << girl << ")\n\n"
      << "![" << girl << "](story-map/" << girl << ".svg)\n\n"
      << "| level | path | verdict | branch | lines reached |\n|---|---|---|---|---|\n";
    std::vector<std::string> prevEnds;  // the branch nodes of the previous level
    for (const LevelData& l : levels) {
        if (l.refused) continue;
        const std::string node = "L" + std::to_string(l.index);
        std::vector<Line> opening = LinesFor(l.script, g);
        std::string title = l.chapter.present ? "\\n" + Dot(Localization::Get(l.chapter.title)) : "";
        std::string runner = l.fallPoint ? "\\nrunner at " + std::to_string(static_cast<int>(*l.fallPoint)) + " s" : "";
        d << "  " << node << " [label=\"Level " << l.index << title << "\\nopening: " << Unconditional(opening) << " lines"
          << Gated(opening) << runner << "\", fillcolor=\"#F9D9E2\"];\n";
        for (const std::string& from : prevEnds) d << "  " << from << " -> " << node << ";\n";
        prevEnds.clear();
        t << "| " << l.index << " | opening | | | " << Cell(Terms(opening)) << " |\n";
        if (l.index == story::kLastLevel) {
            // The score picks the branch; the branch's own calls may move to another group.
            const std::vector<Band> bands = LastLevelBands();
            for (size_t k = 0; k < bands.size(); ++k) {
                const Band& band = bands[k];
                Walked w = Walk(l, LastLevelGroup(band.from, g), band.from, g);
                const std::string path = Joined(w.groups, " then ");
                const std::string gnode = node + "_" + std::to_string(k);
                d << "  " << gnode << " [label=\"" << Dot(Joined(w.groups, "\n then ")) << "\\n" << Unconditional(w.lines)
                  << " lines" << Gated(w.lines) << "\"];\n";
                d << "  " << node << " -> " << gnode << " [label=\"" << BandName(band) << "\"];\n";
                d << "  " << gnode << "_end [label=\"ending: " << band.ending
                  << "\", shape=doubleoctagon, fillcolor=\"#FFE7B0\"];\n";
                d << "  " << gnode << " -> " << gnode << "_end;\n";
                t << "| " << l.index << " | " << BandName(band) << " | ending: " << band.ending << " | " << Cell(path) << " | "
                  << Cell(Terms(w.lines)) << " |\n";
            }
            continue;
        }
        if (!l.question.present) {
            prevEnds.push_back(node);
            continue;
        }
        // One node per branch the girl can reach; the answers leading to it on the edges.
        std::map<std::string, std::vector<Path>> byGroup;
        std::vector<std::string> order;
        for (int a = 0; a < static_cast<int>(l.question.answers.size()); ++a) {
            Path p = Judge(l, a, g);
            if (!byGroup.count(p.group)) order.push_back(p.group);
            byGroup[p.group].push_back(p);
        }
        const bool pays = l.index != 0 && l.index != 2;
        for (const std::string& group : order) {
            const std::vector<Beat>* beats = Group(l, group);
            std::vector<Line> lines = Walk(l, group, 0, g).lines;
            std::string gnode = node + "_" + std::to_string(&group - &order[0]);
            d << "  " << gnode << " [label=\"" << Dot(group) << "\\n" << Unconditional(lines) << " lines" << Gated(lines)
              << (beats ? "" : "\\nMISSING GROUP") << "\"];\n";
            for (const Path& p : byGroup[group]) {
                const char* colour = p.verdict == Verdict::best ? "#2E7D32" : p.verdict == Verdict::right ? "#1565C0" : "#B3261E";
                std::string pay = !pays || p.verdict == Verdict::wrong ? ""
                                  : p.verdict == Verdict::best
                                      ? " +" + std::to_string(story::kBestPayDesktopMin) + "-" + std::to_string(story::kBestPayDesktopMax)
                                      : " +" + std::to_string(story::kRightPayMin) + "-" + std::to_string(story::kRightPayMax);
                d << "  " << node << " -> " << gnode << " [label=\"A" << p.answer + 1 << " " << VerdictName(p.verdict) << pay
                  << "\", color=\"" << colour << "\", fontcolor=\"" << colour << "\""
                  << (p.verdict == Verdict::best ? ", penwidth=2" : p.verdict == Verdict::wrong ? ", style=dashed" : "") << "];\n";
                const AnswerData& ans = l.question.answers[static_cast<size_t>(p.answer)];
                t << "| " << l.index << " | A" << p.answer + 1 << " " << Cell(ans.text) << ": " << Cell(Localization::Get(ans.text))
                  << " | " << VerdictName(p.verdict) << " | " << Cell(group) << " | " << Cell(Terms(lines)) << " |\n";
            }
            prevEnds.push_back(gnode);
        }
    }
    d << "}\n";
    t << "\n";
    return {d.str(), t.str()};
}

std::string TableDoc(const std::vector<Map>& maps) {
    std::ostringstream o;
    o << "# Story map\n\n"
      << "Generated from `content/` by `build/tools/story_map content docs` (the game's own level reader; run it\n"
      << "after editing a level; `story_map --check content docs` fails while this page or a map is stale, and\n"
      << "CI runs it). One map per girl: each level's opening, the branch every answer plays for her (best,\n"
      << "right or wrong, with the desktop pay-out at the level end; levels 0 and 2 never pay), the lines\n"
      << "each path reaches, the lines gated by her heart score at the level's start, and the last level's\n"
      << "endings by score. Lines are the text tables' terms; a line with a condition plays only when it holds.\n"
      << "The answers' texts are the Vietnamese table's.\n\n";
    for (const Map& m : maps) o << m.table;
    return o.str();
}

bool ReadFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Graphviz draws the SVG: the DOT text on its standard input, the SVG on its standard output
// (no shell: the program and its arguments are fixed).
bool DrawSvg(const std::string& dot, std::string& svg) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        execlp("dot", "dot", "-Tsvg", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // dot reads the whole graph before it writes anything, so the graph goes in first.
    for (size_t sent = 0; sent < dot.size();) {
        ssize_t n = write(in[1], dot.data() + sent, dot.size() - sent);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    close(in[1]);
    svg.clear();
    char buf[8192];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) svg.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !svg.empty();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool check = !args.empty() && args[0] == "--check";
    if (check) args.erase(args.begin());
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: story_map [--check] CONTENT_DIR DOCS_DIR\n");
        return 2;
    }
    const std::string content = args[0], docs = args[1];
    std::vector<ContentFault> faults;
    Localization::Load(content + "/loc", faults);
    std::vector<LevelData> levels = LoadAllLevels(content + "/levels", faults);
    for (const ContentFault& f : faults) std::fprintf(stderr, "story_map: %s\n", f.Line().c_str());
    if (!faults.empty() || levels.empty()) {
        std::fprintf(stderr, "story_map: the content has problems (kemora --check-content); no map made\n");
        return 1;
    }
    std::vector<Map> maps;
    for (int g = 0; g < 3; ++g) maps.push_back(MapFor(levels, g));
    std::map<fs::path, std::string> files;
    files[fs::path(docs) / "STORY-MAP.md"] = TableDoc(maps);
    for (int g = 0; g < 3; ++g) {
        const fs::path base = fs::path(docs) / "story-map" / kGirlKeys[g];
        std::string svg;
        if (!DrawSvg(maps[static_cast<size_t>(g)].dot, svg)) {
            std::fprintf(stderr, "story_map: Graphviz's dot did not draw the map (apt-get install graphviz, see tools/deps.sh)\n");
            return 1;
        }
        files[fs::path(base).replace_extension(".dot")] = maps[static_cast<size_t>(g)].dot;
        files[fs::path(base).replace_extension(".svg")] = svg;
    }
    int stale = 0;
    for (auto& [path, text] : files) {
        std::string now;
        if (check) {
            if (!ReadFile(path, now) || now != text) {
                std::printf("stale: %s (regenerate: story_map %s %s)\n", path.string().c_str(), content.c_str(), docs.c_str());
                ++stale;
            }
            continue;
        }
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            std::fprintf(stderr, "story_map: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    if (check) {
        if (stale) return 1;
        std::printf("story maps current: %zu files in %s\n", files.size(), docs.c_str());
    }
    return 0;
}
