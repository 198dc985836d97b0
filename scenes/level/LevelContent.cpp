// Level file reader: JSON to LevelData, collecting problems instead of stopping at the first.
#include "scenes/level/LevelContent.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "engine/core/ContentFile.h"
#include "game/characters/StageSets.h"

namespace kemora {

// The position in this list is the girl's number: the reader uses the same index for an answer's
// girls[g], for question.girls[g] and for the JSON key it looks up. Reordering the words would put
// one girl's endings and liked answers into another girl's slot without a fault being raised.
const char* const kGirlKeys[3] = {"dreamy", "humorous", "mature"};

// These words are also the member names of the file format: Beats finds a beat's kind by asking
// whether the object contains one of them, then reads the target under the same word. Changing a
// word here changes which level files can be read. The empty text is reached when the value is
// none of the listed kinds.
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
        case BeatKind::hold: return "hold";
        case BeatKind::place: return "place";
    }
    return "";
}

namespace {

// In the order a beat's key word is looked for.
constexpr BeatKind kBeatKinds[] = {BeatKind::camera, BeatKind::say,   BeatKind::anim,  BeatKind::move,
                                   BeatKind::sound,  BeatKind::call,  BeatKind::show,  BeatKind::emoji,
                                   BeatKind::think,  BeatKind::hold,  BeatKind::place};

using nlohmann::json;

// Limits of what a level may say: times within the level's length, positions and sizes within
// what a stage can show, call arguments within what the director's operations take.
constexpr double kMaxLevelSeconds = 3600;
// Applies in both directions, and is the range Num uses when its caller gives none.
constexpr double kMaxCoordinate = 1e4;
constexpr double kMaxArgument = 1e6;
// Lines (speech bubbles) one level may hold, over its opening and every branch: each is a stage
// object and a texture when shown. The longest shipped level has 160.
constexpr size_t kMaxBubblesPerLevel = 1000;
// The heart-score switch's jump time when the call gives none.
constexpr double kDefaultSwitchJump = 175.15;

// What a level's markers do to its progress: a jump back replays the marker for ever, a jump
// past the end (or past its branch's level end) never reaches the level end, "LoadGame" starts
// the level over, and "TetMainTimeLine" with another index hands the level to a timeline that
// does not play. Each is refused with what it would do.
void CheckProgress(const LevelData& l, JsonReader& r) {
    // Runs once for the script, with a null group, and once for each branch. The pointer carries
    // the name for the message and also picks the last test: a branch must still reach a level end
    // after the jump, while the script must not leap over the question.
    auto checkSection = [&](const std::vector<Beat>& beats, const std::string* group) {
        for (const Beat& b : beats) {
            if (b.kind != BeatKind::call) continue;
            if (b.target == "LoadGame") {
                r.Fault(b.place, "\"LoadGame\" starts the level over from 0 s, so it never ends (the level start calls it)");
                continue;
            }
            if (b.target == "TetMainTimeLine") {
                // A text argument or a missing number counts as foreign too, because the call has
                // to state this level's own index to pass.
                const bool own = b.arg.kind == MarkerArgument::Kind::Number && b.arg.number == l.index;
                if (!own)
                    r.Fault(b.place, "\"TetMainTimeLine\" with " +
                                         (b.arg.kind == MarkerArgument::Kind::Number ? FormatNumber(b.arg.number) : std::string("no number")) +
                                         " hands the level to another level's timeline, so it never ends (only " +
                                         std::to_string(l.index) + " keeps it)");
                continue;
            }
            const bool jump = b.target == "JumpTime", jumpSwitch = b.target == "JumpTimeLine";
            // Calls other than the four names tested here pass without a remark.
            if (!jump && !jumpSwitch) continue;
            // "JumpTimeLine" is let through without a number, since it falls back to the default
            // jump time below.
            if (jump && b.arg.kind != MarkerArgument::Kind::Number) {
                r.Fault(b.place, "\"JumpTime\" needs the time to jump to as its \"arg\"");
                continue;
            }
            // Both jump through a 32-bit float, as the director's operations take it.
            const double to = static_cast<float>(b.arg.kind == MarkerArgument::Kind::Number ? b.arg.number : kDefaultSwitchJump);
            const std::string what = "\"" + b.target + "\" at " + FormatNumber(b.at) + " s jumps to " + FormatNumber(to) + " s";
            // The tests form one chain, so a jump gets at most one fault, for the first rule it
            // breaks. Landing exactly on its own time or exactly on the level's end is refused as
            // well.
            if (to <= b.at) {
                r.Fault(b.place, what + ", back to where it is played again: the level never ends (jump forward only)");
            } else if (to >= l.duration) {
                r.Fault(b.place, what + ", past the level's end at " + FormatNumber(l.duration) + " s");
            } else if (group) {
                // The end has to lie strictly after the landing time. With a lone "NeckTimeLine"
                // at 60 s, a jump to 59 s passes and a jump to 60 s is refused. The whole branch
                // is searched, so the order of the beats in the list does not matter.
                const bool endAfter = std::any_of(beats.begin(), beats.end(), [&](const Beat& e) {
                    return e.kind == BeatKind::call && e.target == "NeckTimeLine" && e.at > to;
                });
                if (!endAfter)
                    r.Fault(b.place, what + ", past every level end (\"NeckTimeLine\") of group \"" + *group +
                                         "\": the level never ends");
            } else if (l.question.present && b.at < l.question.at && to >= l.question.at) {
                r.Fault(b.place, what + ", over the question at " + FormatNumber(l.question.at) + " s, which then never shows");
            }
        }
    };
    checkSection(l.script, nullptr);
    for (const auto& [name, beats] : l.groups) checkSection(beats, &name);
    size_t bubbles = 0;
    auto count = [&](const std::vector<Beat>& beats) {
        // The comparison adds 1 for a line and 0 for another kind of beat.
        for (const Beat& b : beats) bubbles += b.kind == BeatKind::say;
    };
    count(l.script);
    for (const auto& [name, beats] : l.groups) count(beats);
    // Exactly the limit still passes. The place is empty because the fault belongs to the level as
    // a whole and not to one beat.
    if (bubbles > kMaxBubblesPerLevel)
        r.Fault("", "has " + std::to_string(bubbles) + " lines; a level holds at most " + std::to_string(kMaxBubblesPerLevel));
}

// A framed shot names actors on this level's stage: its cast, or someone a beat brings on (a line,
// a move, an animation, an emoji or a thought); the compiler frames them where they stand.
void CheckFramedActors(const LevelData& l, JsonReader& r) {
    // Names are gathered from the cast, the script and all branches before a single shot is
    // checked. A shot may come earlier in the file than the beat that names its actor, so checking
    // while gathering would refuse it wrongly. Times are not compared, and a name brought on in
    // one branch counts for the others.
    std::set<std::string> onStage;
    for (const auto& [actor, at] : l.cast) onStage.insert(actor);
    auto collect = [&](const std::vector<Beat>& beats) {
        for (const Beat& b : beats)
            switch (b.kind) {
                case BeatKind::say:
                case BeatKind::anim:
                case BeatKind::move:
                case BeatKind::emoji:
                case BeatKind::think: onStage.insert(b.target); break;
                // For a hold the actor is in "by"; the target is read from the "hold" member and
                // must not be taken for a person on stage.
                case BeatKind::hold: onStage.insert(b.by); break;
                case BeatKind::camera:
                case BeatKind::sound:
                case BeatKind::call:
                case BeatKind::show:
                case BeatKind::place: break;
            }
    };
    collect(l.script);
    for (const auto& [name, beats] : l.groups) collect(beats);
    auto check = [&](const std::vector<Beat>& beats) {
        // Camera beats given as a plain position have no frame and are passed over.
        for (const Beat& b : beats)
            if (b.frame)
                for (const std::string& a : b.frame->actors)
                    if (!onStage.count(a))
                        r.Fault(b.place, "the shot frames \"" + a + "\", who is not on this level's stage (not in \"cast\" nor named by a beat)");
    };
    check(l.script);
    for (const auto& [name, beats] : l.groups) check(beats);
}

// Adds the shapes a level file uses (times, pairs, shots, beats) to the general JSON reader. The
// helpers report a problem and hand back a default or nothing, so reading goes on and one pass can
// collect many faults. The values are therefore not to be relied on until ReadLevelText has
// compared the fault count at the end.
struct Reader : JsonReader {
    // Starts at the general ceiling and is lowered by ReadLevelText as soon as the duration is
    // known. Beats, the question and the fall point must be read after that: with a duration of
    // 120, an "at" of 130 is then refused, though it lies below the ceiling.
    double maxTime = kMaxLevelSeconds;  // the level's duration once read

    std::string file;                     // for the readers of the extra members
    // A reference to the caller's list, which has to outlive the reader. It is passed on to
    // ReadBeatConditions, so their findings join the same list.
    std::vector<ContentIssue>& issues;

    Reader(const std::string& f, std::vector<ContentIssue>& list) : JsonReader(f, list), file(f), issues(list) {}
    void Issue(const std::string& place, const std::string& msg) { Fault(place, msg); }

    // An absent member and an empty text both come back as "", so a caller that must tell them
    // apart has to test for the member itself.
    std::string Str(const json& o, const char* key, const std::string& place, bool required = false) {
        return Text(o, key, place, required).value_or("");
    }
    // A finite number within [lo, hi]; `def` when absent or refused.
    double Num(const json& o, const char* key, const std::string& place, bool required, double def = 0,
               double lo = -kMaxCoordinate, double hi = kMaxCoordinate) {
        return Number(o, key, place, required, lo, hi).value_or(def);
    }
    // The range follows maxTime at the moment of the call, so the same number can pass before the
    // duration is read and be refused after it.
    double Time(const json& o, const char* key, const std::string& place, bool required, double def = 0) {
        return Num(o, key, place, required, def, 0, maxTime);
    }
    std::optional<glm::vec2> Pair(const json& v, const std::string& place, const char* key) {
        if (!v.is_array() || v.size() != 2) {
            Issue(place, std::string("\"") + key + "\" must be two numbers");
            return std::nullopt;
        }
        // Both halves are read before either result is tested, so a pair with two bad numbers has
        // both of them examined in one run.
        auto x = NumberValue(v[0], place, std::string("\"") + key + "\"", -kMaxCoordinate, kMaxCoordinate);
        auto y = NumberValue(v[1], place, std::string("\"") + key + "\"", -kMaxCoordinate, kMaxCoordinate);
        if (!x || !y) return std::nullopt;
        return glm::vec2(static_cast<float>(*x), static_cast<float>(*y));
    }
    // A member as a pair of numbers, when present.
    std::optional<glm::vec2> PairAt(const json& o, const char* key, const std::string& place) {
        const json* v = Member(o, key);
        return v ? Pair(*v, place, key) : std::nullopt;
    }

    // A framed shot: {"frame": ["girl", "man"], "shot": "over", "size": 1.2, "offset": [0, 0.1]}.
    CameraFraming Framing(const json& cam, const std::string& place) {
        // Builds the shot step by step and returns it even when something was refused; the faults
        // raised on the way make the whole level fail. Unknown members are reported first, so a
        // misspelt "offset" does not pass as a shot without one.
        CameraFraming f;
        for (auto& [key, v] : cam.items())
            if (key != "frame" && key != "shot" && key != "size" && key != "offset")
                Issue(place, "\"camera\" has no member \"" + key + "\" (frame, shot, size, offset)");
        const json* frame = Member(cam, "frame");
        // A single actor may be written as a bare text instead of a list of one. An empty list
        // falls through to the last branch and is reported like a missing "frame".
        if (frame && frame->is_string()) {
            f.actors.push_back(frame->get<std::string>());
        } else if (frame && frame->is_array() && !frame->empty()) {
            for (const json& a : *frame) {
                if (a.is_string() && !a.get<std::string>().empty()) f.actors.push_back(a.get<std::string>());
                else Issue(place, "\"frame\" names actors: a list of actor names");
            }
        } else {
            Issue(place, "a framed shot needs \"frame\": the actors it frames (\"girl\" or [\"man\", \"girl\"])");
        }
        if (auto word = Text(cam, "shot", place, true)) {
            if (auto shot = ShotNamed(*word)) f.shot = *shot;
            else Issue(place, "unknown shot \"" + *word + "\" (" + ShotWords() + ")");
        }
        if (Member(cam, "size"))
            if (auto lens = Number(cam, "size", place, false, -kMaxCoordinate, kMaxCoordinate)) {
                // Number has already held the value to the wide coordinate range. This narrower
                // test is kept apart so that the message can name the lens limits and their unit.
                if (*lens < kMinLens || *lens > kMaxLens)
                    Issue(place, "the lens \"size\" " + FormatNumber(*lens) + " lies outside " + FormatNumber(kMinLens) +
                                     " .. " + FormatNumber(kMaxLens) + " (the view's half height, metres)");
                else f.lens = static_cast<float>(*lens);
            }
        if (auto off = PairAt(cam, "offset", place)) f.offset = *off;
        // The count takes in the actors accepted above. With none, the missing frame has been
        // reported already, and a second complaint about the shot would add nothing. Otherwise
        // "over" needs exactly two, "two" and "question" at least two, "close" and "reaction"
        // exactly one: three actors suit "two" but not "over".
        const size_t n = f.actors.size();
        if (n == 0) return f;
        if (f.shot == ShotKind::over && n != 2)
            Issue(place, "an \"over\" shot frames two actors: the one it looks at, then the one whose shoulder it is over");
        else if ((f.shot == ShotKind::two || f.shot == ShotKind::question) && n < 2)
            Issue(place, std::string("a \"") + ShotName(f.shot) + "\" shot frames two actors or more");
        else if ((f.shot == ShotKind::close || f.shot == ShotKind::reaction) && n != 1)
            Issue(place, std::string("a \"") + ShotName(f.shot) + "\" shot frames one actor");
        return f;
    }

    // Serves the script and each branch; `where` becomes the start of each beat's place, such as
    // "script[3]". Beats stay in the order of the file and are not sorted by time. An entry that
    // is no object, or has no kind, is dropped after its fault, while a beat with other faults is
    // still added.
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
            beat.at = Time(b, "at", place, true);
            std::optional<BeatKind> kind;
            for (BeatKind k : kBeatKinds)
                if (b.contains(BeatKindName(k))) {
                    // The first kind found in the order of kBeatKinds is kept and each further one
                    // is reported. An object with both "anim" and "say" is read on as a "say"
                    // beat, because that word stands earlier in the table.
                    if (kind) {
                        Issue(place, std::string("a beat has one kind, found \"") + BeatKindName(*kind) + "\" and \"" +
                                         BeatKindName(k) + "\"");
                        continue;
                    }
                    kind = k;
                }
            // A beat that gives only a time of day changes the light of the level's own place.
            if (!kind && b.contains("time")) kind = BeatKind::place;
            if (!kind) {
                Issue(place, "a beat needs one of camera, say, anim, move, sound, call, show, emoji, think, hold, place");
                continue;
            }
            beat.kind = *kind;
            beat.dur = Time(b, "dur", place, false);
            if (beat.kind == BeatKind::camera) {
                const json* cam = Member(b, "camera");
                // The type of "camera" decides the form: an object is a framed shot with its own
                // lens, anything else must be a position pair with the lens beside it in the beat.
                // A "size" beside a framed shot is refused, as it would otherwise go unread.
                if (cam && cam->is_object()) {
                    beat.frame = Framing(*cam, place);
                    if (b.contains("size")) Issue(place, "a framed shot takes its lens inside \"camera\" (\"size\")");
                } else {
                    beat.to = PairAt(b, "camera", place);
                    if (b.contains("size")) beat.size = static_cast<float>(Num(b, "size", place, false, 4, 0.01, 1000));
                }
            } else if (beat.kind == BeatKind::place) {
                beat.target = b.contains("place") ? Str(b, "place", place, true) : std::string();
                if (b.contains("place") && !IsPlainContentName(beat.target))
                    Issue(place, "\"place\" must name a place in content/places (letters, digits, '_', '-')");
            } else {
                // The kind word doubles as the key of the target: {"say": "girl", "text": "..."}
                // gives the kind say and the target "girl".
                beat.target = Str(b, BeatKindName(beat.kind), place, true);
            }
            // Reads the members that belong to one kind. The kinds with nothing more to read are
            // listed without a default branch, so a compiler that warns about unhandled enum
            // values can point here when a kind is added.
            switch (beat.kind) {
                case BeatKind::say: beat.text = Str(b, "text", place, true); break;
                case BeatKind::emoji: beat.text = Str(b, "kind", place, true); break;
                case BeatKind::anim:
                    beat.state = Str(b, "state", place, true);
                    beat.seat = Str(b, "seat", place, false);
                    break;
                case BeatKind::hold: {
                    beat.by = Str(b, "by", place, true);
                    const std::string hand = Str(b, "hand", place, false);
                    // Leaving "hand" out and writing "right" do the same: both keep the beat's
                    // default.
                    if (hand == "left") beat.rightHand = false;
                    else if (!hand.empty() && hand != "right") Issue(place, "\"hand\" must be \"left\" or \"right\"");
                    break;
                }
                case BeatKind::move:
                    if (b.contains("to")) beat.to = PairAt(b, "to", place);
                    else Issue(place, "missing \"to\"");
                    break;
                case BeatKind::call:
                    // Without "arg" the beat keeps its default argument. CheckProgress later tells
                    // a number from the other cases by the kind set here, so a time written in
                    // quotes is a text and does not count as a jump target.
                    if (b.contains("arg")) {
                        const json& a = *Member(b, "arg");
                        if (a.is_number()) {
                            if (auto n = NumberValue(a, place, "\"arg\"", -kMaxArgument, kMaxArgument))
                                beat.arg = MarkerArgument::Number(*n);
                        } else if (a.is_string()) beat.arg = MarkerArgument::Text(a.get<std::string>());
                        else Issue(place, "\"arg\" must be a number or a text");
                    }
                    break;
                case BeatKind::place:
                    if (b.contains("time")) {
                        beat.state = Str(b, "time", place, true);
                        // The word must match a known time exactly, capitals included. The message
                        // lists the known ones from the same table, so the two cannot drift apart.
                        if (std::none_of(std::begin(kStageTimes), std::end(kStageTimes),
                                         [&](const char* t) { return beat.state == t; })) {
                            std::string known;
                            for (const char* t : kStageTimes) known += std::string(known.empty() ? "" : ", ") + t;
                            Issue(place, "\"" + beat.state + "\" is not a time of day (" + known + ")");
                        }
                    }
                    break;
                case BeatKind::camera:
                case BeatKind::sound:
                case BeatKind::show:
                case BeatKind::think: break;
            }
            if (beat.at < 0) Issue(place, "\"at\" must not be negative");
            // Has to run before the beat is moved into the list on the next line.
            ReadBeatConditions(b, beat, file, issues);
            out.push_back(std::move(beat));
        }
        return out;
    }
};

}  // namespace

// "echo": false leaves the spoken answer out; {"at": s, "dur": s} places it (either optional).
template <class R>
void ReadEcho(R& r, const json& q, EchoData& echo) {
    // This test must stay ahead of the lookup: on a const object, nlohmann's operator[] requires
    // the key to exist. Without "echo" the defaults of EchoData stand.
    if (!q.contains("echo")) return;
    const json& e = q["echo"];
    if (e.is_boolean()) {
        echo.on = e.get<bool>();
    } else if (e.is_object()) {
        // Each time is set when its member is given; a missing one keeps its default, so an echo
        // can be moved without fixing its length. The on switch is not touched by this form.
        if (e.contains("at")) echo.at = r.Time(e, "at", "question.echo", false);
        if (e.contains("dur")) echo.dur = r.Time(e, "dur", "question.echo", false);
    } else {
        r.Issue("question.echo", "must be true, false or an object with \"at\" and \"dur\"");
    }
}

// Reads the file's text and leaves the rest to ReadLevelText. When the file cannot be read, the
// result is cleared but keeps the file name, and the reason goes into the list with no place
// inside the file.
bool LoadLevelFile(const std::string& path, LevelData& out, std::vector<ContentIssue>& issues) {
    std::string file = std::filesystem::path(path).filename().string();
    std::string text, why;
    // Level files sit in a folder of the content folder; none may lead out of it.
    if (!ReadFileInside(FolderAbove(std::filesystem::path(path).parent_path().string()), path, text, why)) {
        out = LevelData{};
        out.file = file;
        issues.push_back({file, "", why});
        return false;
    }
    return ReadLevelText(text, file, out, issues);
}

// Fills the result in an order that matters: the index, then the duration that bounds all later
// times, then cast, props, script, question and branches, then the extra members, and last the
// checks over the whole level. False means that a fault was added; the result may then be partly
// filled, and LoadAllLevels still uses its index.
bool ReadLevelText(const std::string& text, const std::string& file, LevelData& out, std::vector<ContentIssue>& issues) {
    Reader r{file, issues};
    // Taken before parsing, so success is judged by the faults this call adds.
    const size_t before = r.faultCount();
    out = LevelData{};
    out.file = file;
    std::optional<json> parsed = r.ParseObject(text);
    if (!parsed) return false;
    const json& doc = *parsed;
    // A missing or refused index becomes -1, which LoadAllLevels takes as a level it cannot
    // identify.
    out.index = r.Int(doc, "index", "index", true, 0, kMaxLevelIndex).value_or(-1);
    out.place = r.Str(doc, "place", "place", false);
    if (auto duration = r.Number(doc, "duration", "duration", true, 0, kMaxLevelSeconds)) {
        // The range check lets 0 through, so a level without length is refused here.
        if (*duration <= 0) r.Issue("duration", "\"duration\" must be more than 0 s");
        out.duration = *duration;
        r.maxTime = *duration;
    }
    // nlohmann's default object type keeps its keys sorted, so the cast arrives in order of name
    // and not in the order of the file. The same holds for the question's poses and for the
    // branches.
    if (const json* cast = r.Object(doc, "cast", "cast"))
        for (auto& [name, v] : cast->items())
            if (auto p = r.Pair(v, "cast." + name, name.c_str())) out.cast.emplace_back(name, *p);
    if (const json* propsList = r.Array(doc, "props", "props")) {
        const json& props = *propsList;
        for (size_t i = 0; i < props.size(); ++i) {
            std::string place = "props[" + std::to_string(i) + "]";
            if (!props[i].is_object()) {
                r.Issue(place, "a prop must be an object");
                continue;
            }
            PropData p;
            p.id = r.Str(props[i], "id", place, true);
            p.kind = r.Str(props[i], "kind", place, false);
            if (auto at = r.PairAt(props[i], "at", place)) p.at = *at;
            if (props[i].contains("face")) p.face = static_cast<float>(r.Num(props[i], "face", place, false, 0, -180, 180));
            out.props.push_back(p);
        }
    }
    if (doc.contains("fallPoint")) out.fallPoint = r.Time(doc, "fallPoint", "fallPoint", false);
    if (const json* script = r.Member(doc, "script")) out.script = r.Beats(*script, "script");
    if (const json* question = r.Member(doc, "question")) {
        const json& q = *question;
        QuestionData& qd = out.question;
        if (!q.is_object()) {
            r.Issue("question", "must be an object");
        } else {
            // Set as soon as the question is an object, even if its members turn out faulty.
            qd.present = true;
            qd.at = r.Time(q, "at", "question", true);
            qd.text = r.Str(q, "text", "question", true);
            if (const json* pose = r.Object(q, "pose", "question"))
                for (auto& [actor, st] : pose->items())
                    if (auto state = r.Text(*pose, actor.c_str(), "question.pose")) qd.pose.emplace_back(actor, *state);
            ReadEcho(r, q, qd.echo);
            if (const json* answers = r.Array(q, "answers", "question", true)) {
                const json& as = *answers;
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
                        const json* it = r.Object(as[i], kGirlKeys[g], place);
                        // A girl without a record is skipped and her slot keeps its defaults; the
                        // remaining girls are still read.
                        if (!it) continue;
                        a.girls[g].present = true;
                        a.girls[g].ending = r.Str(*it, "ending", place + "." + kGirlKeys[g], false);
                        a.girls[g].best = r.Bool(*it, "best", place + "." + kGirlKeys[g]).value_or(false);
                    }
                    qd.answers.push_back(std::move(a));
                }
            }
            if (const json* girls = r.Object(q, "girls", "question")) {
                for (int g = 0; g < 3; ++g) {
                    const json* it = r.Object(*girls, kGirlKeys[g], "question.girls");
                    if (!it) continue;
                    std::string place = std::string("question.girls.") + kGirlKeys[g];
                    GirlData& gd = qd.girls[g];
                    gd.present = true;
                    gd.endingStory = r.Str(*it, "endingStory", place, false);
                    gd.falseStory = r.Str(*it, "falseStory", place, false);
                    if (const json* liked = r.Array(*it, "liked", place))
                        for (auto& v : *liked)
                            if (auto n = r.IntValue(v, place + ".liked", "an answer number", 0, kMaxAnswers)) gd.liked.push_back(*n);
                }
            }
        }
    }
    if (const json* groups = r.Member(doc, "groups")) {
        if (!groups->is_object()) {
            r.Issue("groups", "must be an object of named beat lists");
        } else {
            for (auto& [name, beats] : groups->items())
                out.groups.emplace_back(name, r.Beats(beats, "groups." + name));
        }
    }
    ReadLevelExtras(doc, out, issues);
    // The checks over the whole level run while no fault has been found. A refused time reads as 0
    // and a refused duration leaves the default, so checking such a level would add misleading
    // faults. For the same reason the second check is skipped when the first one finds something.
    if (r.faultCount() == before) CheckFramedActors(out, r);
    if (r.faultCount() == before) CheckProgress(out, r);
    // Any fault refuses the whole file: a level is played as written or not at all.
    return r.faultCount() == before;
}

// Lists the matching files, reads each one and returns the levels ordered by index. A level with
// faults stays in the result, marked as refused, if its index could be read and agrees with the
// file name.
std::vector<LevelData> LoadAllLevels(const std::string& dir, std::vector<ContentIssue>& issues) {
    std::vector<LevelData> levels;
    std::error_code ec;
    std::vector<std::string> paths;
    // The whole name has to match, so "level_3.json.bak" is passed over without an issue.
    static const std::regex kName("level_([0-9]+)\\.json");
    for (auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (std::regex_match(entry.path().filename().string(), kName)) paths.push_back(entry.path().string());
    // When the folder cannot be opened the iterator starts at its end, so the loop does nothing
    // and the function goes on to return an empty list along with this issue.
    if (ec) issues.push_back({dir, "", "the level folder cannot be read"});
    // Directory order is unspecified; sorting keeps the order of the issues the same from run to
    // run. As text, "level_10.json" comes before "level_2.json", which is why the levels are
    // sorted again by number at the end.
    std::sort(paths.begin(), paths.end());
    for (auto& p : paths) {
        std::smatch m;
        // Must be a named variable that lives as long as the match: the match holds iterators into
        // this text, and its digits are read again below.
        std::string name = std::filesystem::path(p).filename().string();
        std::regex_match(name, m, kName);
        std::optional<int> fromName = ParseIntInRange(m[1].str(), 0, kMaxLevelIndex);
        if (!fromName) {
            issues.push_back({name, "", "the level number in the file name lies outside 0 .. " + std::to_string(kMaxLevelIndex)});
            continue;
        }
        LevelData d;
        if (!LoadLevelFile(p, d, issues)) {
            // Without an index there is nothing to file the level under; its faults are already in
            // the list.
            if (d.index < 0) continue;
            d.refused = true;
        }
        // Applies to refused levels too. Numbers are compared, not texts, so "level_03.json"
        // agrees with the index 3.
        if (*fromName != d.index) {
            issues.push_back({d.file, "index", "says " + std::to_string(d.index) + " but the file name says " + m[1].str()});
            continue;
        }
        levels.push_back(std::move(d));
    }
    std::sort(levels.begin(), levels.end(), [](const LevelData& a, const LevelData& b) { return a.index < b.index; });
    return levels;
}

}  // namespace kemora
