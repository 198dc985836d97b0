// Level file reader: JSON to LevelData, collecting problems instead of stopping at the first.
#include "scenes/level/LevelContent.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <nlohmann/json.hpp>
#include <regex>

namespace kemora {

const char* const kGirlKeys[3] = {"dreamy", "humorous", "mature"};

const char* BeatKindName(BeatKind kind) {
    switch (kind) {
        case BeatKind::camera: return "camera";
        case BeatKind::say: return "say";
        case BeatKind::anim: return "anim";
        case BeatKind::move: return "move";
        case BeatKind::sound: return "sound";
        case BeatKind::call: return "call";
        case BeatKind::show: return "show";
        case BeatKind::emoji: return "emoji";
        case BeatKind::think: return "think";
    }
    return "";
}

namespace {

// In the order a beat's key word is looked for.
constexpr BeatKind kBeatKinds[] = {BeatKind::camera, BeatKind::say,  BeatKind::anim,  BeatKind::move, BeatKind::sound,
                                   BeatKind::call,   BeatKind::show, BeatKind::emoji, BeatKind::think};

using nlohmann::json;

struct Reader {
    std::string file;
    std::vector<ContentIssue>& issues;
    void Issue(const std::string& place, const std::string& msg) { issues.push_back({file, place, msg}); }

    std::string Str(const json& o, const char* key, const std::string& place, bool required = false) {
        auto it = o.find(key);
        if (it == o.end()) {
            if (required) Issue(place, std::string("missing \"") + key + "\"");
            return "";
        }
        if (!it->is_string()) {
            Issue(place, std::string("\"") + key + "\" must be a text");
            return "";
        }
        return it->get<std::string>();
    }
    double Num(const json& o, const char* key, const std::string& place, bool required, double def = 0) {
        auto it = o.find(key);
        if (it == o.end()) {
            if (required) Issue(place, std::string("missing \"") + key + "\"");
            return def;
        }
        if (!it->is_number()) {
            Issue(place, std::string("\"") + key + "\" must be a number");
            return def;
        }
        return it->get<double>();
    }
    std::optional<glm::vec2> Pair(const json& v, const std::string& place, const char* key) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
            Issue(place, std::string("\"") + key + "\" must be two numbers");
            return std::nullopt;
        }
        return glm::vec2(v[0].get<float>(), v[1].get<float>());
    }

    std::vector<Beat> Beats(const json& arr, const std::string& where) {
        std::vector<Beat> out;
        if (!arr.is_array()) {
            Issue(where, "must be a list of beats");
            return out;
        }
        for (size_t i = 0; i < arr.size(); ++i) {
            const json& b = arr[i];
            std::string place = where + "[" + std::to_string(i) + "]";
            if (!b.is_object()) {
                Issue(place, "a beat must be an object");
                continue;
            }
            Beat beat;
            beat.place = place;
            beat.at = Num(b, "at", place, true);
            std::optional<BeatKind> kind;
            for (BeatKind k : kBeatKinds)
                if (b.contains(BeatKindName(k))) {
                    if (kind) {
                        Issue(place, std::string("a beat has one kind, found \"") + BeatKindName(*kind) + "\" and \"" +
                                         BeatKindName(k) + "\"");
                        continue;
                    }
                    kind = k;
                }
            if (!kind) {
                Issue(place, "a beat needs one of camera, say, anim, move, sound, call, show, emoji, think");
                continue;
            }
            beat.kind = *kind;
            beat.dur = Num(b, "dur", place, false);
            if (beat.kind == BeatKind::camera) {
                beat.to = Pair(b["camera"], place, "camera");
                if (b.contains("size")) beat.size = static_cast<float>(Num(b, "size", place, false, 4));
            } else {
                beat.target = Str(b, BeatKindName(beat.kind), place, true);
            }
            switch (beat.kind) {
                case BeatKind::say: beat.text = Str(b, "text", place, true); break;
                case BeatKind::emoji: beat.text = Str(b, "kind", place, true); break;
                case BeatKind::anim: beat.state = Str(b, "state", place, true); break;
                case BeatKind::move:
                    if (b.contains("to")) beat.to = Pair(b["to"], place, "to");
                    else Issue(place, "missing \"to\"");
                    break;
                case BeatKind::call:
                    if (b.contains("arg")) {
                        const json& a = b["arg"];
                        if (a.is_number()) beat.arg = MarkerArgument::Number(a.get<double>());
                        else if (a.is_string()) beat.arg = MarkerArgument::Text(a.get<std::string>());
                        else Issue(place, "\"arg\" must be a number or a text");
                    }
                    break;
                case BeatKind::camera:
                case BeatKind::sound:
                case BeatKind::show:
                case BeatKind::think: break;
            }
            if (beat.at < 0) Issue(place, "\"at\" must not be negative");
            ReadBeatConditions(b, beat, file, issues);
            out.push_back(std::move(beat));
        }
        return out;
    }
};

}  // namespace

bool LoadLevelFile(const std::string& path, LevelData& out, std::vector<ContentIssue>& issues) {
    std::string file = std::filesystem::path(path).filename().string();
    Reader r{file, issues};
    out = LevelData{};
    out.file = file;
    std::ifstream in(path);
    if (!in) {
        r.Issue("", "cannot be read");
        return false;
    }
    json doc = json::parse(in, nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object()) {
        r.Issue("", "is not a JSON object");
        return false;
    }
    out.index = static_cast<int>(r.Num(doc, "index", "index", true, -1));
    out.place = r.Str(doc, "place", "place", false);
    out.duration = r.Num(doc, "duration", "duration", true);
    if (doc.contains("cast") && doc["cast"].is_object())
        for (auto& [name, v] : doc["cast"].items())
            if (auto p = r.Pair(v, "cast." + name, name.c_str())) out.cast.emplace_back(name, *p);
    if (doc.contains("props") && doc["props"].is_array()) {
        const json& props = doc["props"];
        for (size_t i = 0; i < props.size(); ++i) {
            std::string place = "props[" + std::to_string(i) + "]";
            if (!props[i].is_object()) {
                r.Issue(place, "a prop must be an object");
                continue;
            }
            PropData p;
            p.id = r.Str(props[i], "id", place, true);
            p.kind = r.Str(props[i], "kind", place, false);
            if (props[i].contains("at"))
                if (auto at = r.Pair(props[i]["at"], place, "at")) p.at = *at;
            out.props.push_back(p);
        }
    }
    if (doc.contains("fallPoint")) out.fallPoint = r.Num(doc, "fallPoint", "fallPoint", false);
    if (doc.contains("script")) out.script = r.Beats(doc["script"], "script");
    if (doc.contains("question")) {
        const json& q = doc["question"];
        QuestionData& qd = out.question;
        if (!q.is_object()) {
            r.Issue("question", "must be an object");
        } else {
            qd.present = true;
            qd.at = r.Num(q, "at", "question", true);
            qd.text = r.Str(q, "text", "question", true);
            if (q.contains("pose") && q["pose"].is_object())
                for (auto& [actor, st] : q["pose"].items())
                    if (st.is_string()) qd.pose.emplace_back(actor, st.get<std::string>());
            if (q.contains("answers") && q["answers"].is_array()) {
                const json& as = q["answers"];
                for (size_t i = 0; i < as.size(); ++i) {
                    std::string place = "question.answers[" + std::to_string(i) + "]";
                    if (!as[i].is_object()) {
                        r.Issue(place, "an answer must be an object");
                        continue;
                    }
                    AnswerData a;
                    a.place = place;
                    a.text = r.Str(as[i], "text", place, true);
                    a.EndingName = r.Str(as[i], "EndingName", place, false);
                    ReadAnswerTone(as[i], a, file, issues);
                    for (int g = 0; g < 3; ++g) {
                        auto it = as[i].find(kGirlKeys[g]);
                        if (it == as[i].end() || !it->is_object()) continue;
                        a.girls[g].present = true;
                        a.girls[g].ending = r.Str(*it, "ending", place + "." + kGirlKeys[g], false);
                        auto best = it->find("best");
                        a.girls[g].best = best != it->end() && best->is_boolean() && best->get<bool>();
                    }
                    qd.answers.push_back(std::move(a));
                }
            } else {
                r.Issue("question", "missing \"answers\"");
            }
            if (q.contains("girls") && q["girls"].is_object()) {
                for (int g = 0; g < 3; ++g) {
                    auto it = q["girls"].find(kGirlKeys[g]);
                    if (it == q["girls"].end() || !it->is_object()) continue;
                    std::string place = std::string("question.girls.") + kGirlKeys[g];
                    GirlData& gd = qd.girls[g];
                    gd.present = true;
                    gd.endingStory = r.Str(*it, "endingStory", place, false);
                    gd.falseStory = r.Str(*it, "falseStory", place, false);
                    if (it->contains("liked") && (*it)["liked"].is_array())
                        for (auto& v : (*it)["liked"])
                            if (v.is_number_integer()) gd.liked.push_back(v.get<int>());
                }
            }
        }
    }
    if (doc.contains("groups")) {
        if (!doc["groups"].is_object()) {
            r.Issue("groups", "must be an object of named beat lists");
        } else {
            for (auto& [name, beats] : doc["groups"].items())
                out.groups.emplace_back(name, r.Beats(beats, "groups." + name));
        }
    }
    ReadLevelExtras(doc, out, issues);
    return true;
}

std::vector<LevelData> LoadAllLevels(const std::string& dir, std::vector<ContentIssue>& issues) {
    std::vector<LevelData> levels;
    std::error_code ec;
    std::vector<std::string> paths;
    static const std::regex kName("level_([0-9]+)\\.json");
    for (auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (std::regex_match(entry.path().filename().string(), kName)) paths.push_back(entry.path().string());
    if (ec) issues.push_back({dir, "", "the level folder cannot be read"});
    std::sort(paths.begin(), paths.end());
    for (auto& p : paths) {
        LevelData d;
        if (!LoadLevelFile(p, d, issues)) continue;
        std::smatch m;
        std::string name = std::filesystem::path(p).filename().string();
        if (std::regex_match(name, m, kName) && std::stoi(m[1]) != d.index)
            issues.push_back({d.file, "index", "says " + std::to_string(d.index) + " but the file name says " + m[1].str()});
        levels.push_back(std::move(d));
    }
    std::sort(levels.begin(), levels.end(), [](const LevelData& a, const LevelData& b) { return a.index < b.index; });
    return levels;
}

}  // namespace kemora
