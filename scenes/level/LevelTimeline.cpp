// Beats to tracks: each section (the opening, each branch group) gets its own tracks, one per
// driven object and kind, so muting a group silences exactly its beats.
#include "scenes/level/LevelTimeline.h"

#include <algorithm>
#include <map>

#include "game/characters/Props.h"
#include "game/dialogue/ReadingSettings.h"
#include "scenes/level/Bubbles.h"

namespace kemora {

const char* const kLevelCameraName = "Main Camera";
const char* const kJumpSwitchName = "JumpTimeLine";

const char* const kEchoState = "echo";

namespace {

constexpr float kCameraZ = -10.0f;
constexpr float kJumpClipLength = 0.5f;
constexpr double kSitDown = 0.4;    // seconds an actor takes to settle onto a seat
constexpr float kChairHips = 0.48f;  // the seat height the sitting pose puts the hips on

// One independently mutable part of the timeline. Tracks are opened on first use and remembered
// here, so two sections that drive the same object still get separate tracks.
struct Section {
    TimelineAsset& asset;
    TrackAsset* group;  // null: root tracks
    std::string label;
    std::map<std::string, TrackAsset*> tracks;

    // Finds or opens the track for a type and binding. Two moves of "man" in one section become
    // two clips on one track. The name joins label and key, so it comes out the same at every
    // compile, and CarryOver relies on that to match root tracks.
    TrackAsset& Track(TrackType type, const std::string& binding) {
        std::string key = std::string(TrackTypeName(type)) + ":" + binding;
        auto it = tracks.find(key);
        if (it != tracks.end()) return *it->second;
        std::string name = label + " " + key;
        TrackAsset& t = group ? group->AddChild(type, name) : asset.AddTrack(type, name);
        t.binding = binding;
        tracks[key] = &t;
        return t;
    }
};

struct Compiler {
    const LevelData& level;
    PlayFor who;
    CompiledLevel out;
    std::map<std::string, glm::vec3> castAt;
    std::map<std::string, float> plannedX;  // where each actor's moves have taken it, along x
    // Who sits on a seat from when until when: other poses in that time keep the actor seated
    // (it talks and laughs sitting down), and a move stands it up (its sitting clip ends there).
    struct SitSpan {
        std::string actor;
        double start, end;
    };
    std::vector<SitSpan> sits;
    SitSpan* SeatedAt(const std::string& actor, double t) {
        for (SitSpan& s : sits)
            if (s.actor == actor && t > s.start + 1e-6 && t < s.end - 1e-6) return &s;
        return nullptr;
    }

    bool HasStage(const std::string& name) const {
        return std::any_of(out.stage.begin(), out.stage.end(), [&](const StageObject& s) { return s.name == name; });
    }
    // Adds an actor that a beat names although the cast does not; without a cast position it
    // stands at the origin. If the name is already on the stage, nothing changes.
    void EnsureActor(const std::string& actor) {
        if (HasStage(actor)) return;
        StageObject s;
        s.kind = StageObject::Kind::Actor;
        s.name = actor;
        auto it = castAt.find(actor);
        s.position = it != castAt.end() ? it->second : glm::vec3(0.0f);
        out.stage.push_back(s);
    }
    void EnsureShown(const std::string& id) {
        // A shown prop starts hidden; a name the props do not list is an empty placeholder.
        for (auto& s : out.stage)
            if (s.name == id) {
                // Activation clips switch the prop on from now on. Props that no playing beat
                // shows keep the default and stand there from the start.
                s.startsActive = false;
                return;
            }
        StageObject s;
        s.kind = StageObject::Kind::Prop;
        s.name = id;
        s.propKind = id;
        s.startsActive = false;
        out.stage.push_back(s);
    }

    const std::vector<Beat>* groupBeats = nullptr;  // the branch being compiled (none: the opening)

    // Where an actor stands at time t (x, z): its cast place, moved by the opening's moves and
    // the branch's that play for `who`; and whether it sits then (a "sit" animation, or the
    // question's pose from the question on).
    FramedActor Framed(const std::string& actor, double t) const {
        FramedActor f;
        if (auto it = castAt.find(actor); it != castAt.end()) f.at = {it->second.x, it->second.z};
        std::vector<const Beat*> moves;
        auto scan = [&](const std::vector<Beat>& beats) {
            for (const Beat& b : beats) {
                if (b.target != actor || !BeatPlays(b, who)) continue;
                if (b.kind == BeatKind::move && b.to) moves.push_back(&b);
                if (b.kind == BeatKind::anim && b.state == "sit" && b.at <= t && t < b.at + b.dur) f.sitting = true;
            }
        };
        scan(level.script);
        if (groupBeats) scan(*groupBeats);
        std::stable_sort(moves.begin(), moves.end(), [](const Beat* a, const Beat* b) { return a->at < b->at; });
        for (const Beat* m : moves) {
            if (m->at > t) break;
            const double k = m->dur > 0 ? std::clamp((t - m->at) / m->dur, 0.0, 1.0) : 1.0;
            f.at = glm::mix(f.at, *m->to, static_cast<float>(k));
        }
        const QuestionData& q = level.question;
        if (q.present && t >= q.at)
            for (const auto& [posed, state] : q.pose)
                if (posed == actor && state == "sit") f.sitting = true;
        return f;
    }

    void Camera(Section& sec, const Beat& b) {
        TrackAsset& t = sec.Track(TrackType::Transform, kLevelCameraName);
        TimelineClip c;
        c.start = b.at;
        c.duration = b.dur;
        if (b.frame) {
            // Framed where the actors stand when the camera arrives (the glide's end).
            std::vector<FramedActor> actors;
            for (const std::string& a : b.frame->actors) actors.push_back(Framed(a, b.at + b.dur));
            const FramedView v = FrameShot(*b.frame, actors);
            c.position = glm::vec3(v.centre.x, v.centre.y, kCameraZ);
            c.size = v.size;
        } else {
            if (b.to) c.position = glm::vec3(b.to->x, b.to->y, kCameraZ);
            c.size = b.size;
        }
        t.clips.push_back(c);
    }

    void Move(Section& sec, const Beat& b) {
        EnsureActor(b.target);
        StandUp(sec, b.target, b.at);
        TrackAsset& t = sec.Track(TrackType::Transform, b.target);
        t.restPosition = castAt.count(b.target) ? castAt[b.target] : glm::vec3(0.0f);
        TimelineClip c;
        c.start = b.at;
        c.duration = b.dur;
        if (b.to) {
            c.position = glm::vec3(b.to->x, 0.0f, b.to->y);
            plannedX[b.target] = b.to->x;
        }
        t.clips.push_back(c);
    }

    // Standing up to go: the standing pose holds where the sitting clip would go on.
    void StandUp(Section& sec, const std::string& actor, double t) {
        SitSpan* seated = SeatedAt(actor, t);
        if (!seated) return;
        TimelineClip stand;
        stand.start = t;
        stand.duration = seated->end - t;
        stand.state = "idie";
        sec.Track(TrackType::Animation, actor).clips.push_back(stand);
        seated->end = t;
    }

    void Anim(Section& sec, const Beat& b) {
        EnsureActor(b.target);
        if (b.state == "walk" || b.state == "run") StandUp(sec, b.target, b.at);
        if (b.seat.empty() && b.state.rfind("sit", 0) != 0 && SeatedAt(b.target, b.at)) return;  // it stays seated
        if (b.state == "talk" && Walking(b.target, b.at)) return;                  // it talks walking
        TimelineClip c;
        c.start = b.at;
        c.duration = b.dur;
        c.state = b.state;
        sec.Track(TrackType::Animation, b.target).clips.push_back(c);
        if (b.seat.empty()) return;
        // Onto the seat: from where the actor stands to its top, as the pose sits down.
        auto from = plannedX.find(b.target);
        const float x = from != plannedX.end() ? from->second : (castAt.count(b.target) ? castAt[b.target].x : 0.0f);
        sits.push_back({b.target, b.at, b.at + b.dur});
        if (std::optional<glm::vec3> on = SeatPlace(level, b.seat, x)) {
            TrackAsset& t = sec.Track(TrackType::Transform, b.target);
            t.restPosition = castAt.count(b.target) ? castAt[b.target] : glm::vec3(0.0f);
            TimelineClip m;
            m.start = b.at;
            m.duration = kSitDown;
            m.position = *on;
            t.clips.push_back(m);
            plannedX[b.target] = on->x;
        }
    }

    void Hold(Section& sec, const Beat& b) {
        EnsureActor(b.by);
        out.holds.push_back({b.at, b.target, b.by, b.rightHand, sec.group ? sec.label : std::string()});
    }

    void Say(Section& sec, const Beat& b, int n) {
        EnsureActor(b.target);
        StageObject s;
        s.kind = StageObject::Kind::Bubble;
        // The beat number gives each line its own bubble: the third beat of the opening is "say
        // script 3". In a branch that has an echo, the echo is number 1 and the branch's own beats
        // count from 2.
        s.name = "say " + sec.label + " " + std::to_string(n);
        s.parent = b.target;
        s.position = glm::vec3(0.0f, 2.3f, 0.0f);
        s.term = b.text;
        s.screenSpace = IsMessageBubble(level, b);
        s.duration = b.dur;
        s.echo = b.state == kEchoState;
        s.startsActive = false;
        out.stage.push_back(s);
        sec.Track(TrackType::Activation, s.name).clips.push_back({b.at, b.dur, {}, {}, {}, {}});
    }

    // An emoji or a thought bubble over an actor: one stage object per actor (and emoji kind).
    void Reaction(Section& sec, const Beat& b) {
        EnsureActor(b.target);
        const bool emoji = b.kind == BeatKind::emoji;
        // The name doubles as the key for reuse: repeating an emoji on the same actor adds a clip
        // to the existing object, while a different emoji gets an object of its own.
        std::string name = BeatKindName(b.kind) + (" " + b.target) + (emoji ? " " + b.text : "");
        if (!HasStage(name)) {
            StageObject s;
            s.kind = emoji ? StageObject::Kind::Emoji : StageObject::Kind::Think;
            s.name = name;
            s.parent = b.target;
            s.position = glm::vec3(0.6f, 2.0f, 0.0f);
            s.propKind = b.text;
            s.startsActive = false;
            out.stage.push_back(s);
        }
        sec.Track(TrackType::Activation, name).clips.push_back({b.at, b.dur, {}, {}, {}, {}});
    }

    void Show(Section& sec, const Beat& b) {
        EnsureShown(b.target);
        sec.Track(TrackType::Activation, b.target).clips.push_back({b.at, b.dur, {}, {}, {}, {}});
    }

    // A change of place or light: one stage object per place and time, shown from the beat for
    // its "dur", or to the level's end when it gives none (an ending closes where it went).
    void Place(Section& sec, const Beat& b) {
        const std::string place = b.target.empty() ? level.place : b.target;
        const std::string name = "place " + place + (b.state.empty() ? "" : " " + b.state);
        if (!HasStage(name)) {
            StageObject s;
            s.kind = StageObject::Kind::Place;
            s.name = name;
            s.propKind = place;
            s.term = b.state;
            s.startsActive = false;
            out.stage.push_back(s);
        }
        const double dur = b.dur > 0 ? b.dur : std::max(0.0, level.duration - b.at);
        sec.Track(TrackType::Activation, name).clips.push_back({b.at, dur, {}, {}, {}, {}});
    }

    void Sound(Section& sec, const Beat& b) {
        // Only the start and the sound name are filled in; the beat's duration is not used. All
        // sounds of a section share one track.
        TimelineClip c;
        c.start = b.at;
        c.sound = b.target;
        sec.Track(TrackType::Audio, "sounds").clips.push_back(c);
    }

    // A call of the jump switch becomes the switch object's activation; any other call is a
    // marker for the director.
    void Call(Section& sec, const Beat& b) {
        if (b.target != kJumpSwitchName) {
            sec.Track(TrackType::Marker, "director").markers.push_back({b.at, b.target, b.arg});
            return;
        }
        if (!HasStage(kJumpSwitchName)) {
            StageObject s;
            s.kind = StageObject::Kind::Switch;
            s.name = kJumpSwitchName;
            s.startsActive = false;
            // The first jump call compiled sets the switch's time, with this fallback when its
            // argument is not a number. Later calls only add activations.
            s.number = b.arg.kind == MarkerArgument::Kind::Number ? static_cast<float>(b.arg.number) : 175.15f;
            out.stage.push_back(s);
        }
        sec.Track(TrackType::Activation, kJumpSwitchName).clips.push_back({b.at, kJumpClipLength, {}, {}, {}, {}});
    }

    // The section's moves: an actor talks on the way rather than stop its walk for the talking
    // pose (its face and bubble still speak).
    std::vector<const Beat*> walks;
    bool Walking(const std::string& actor, double t) const {
        return std::any_of(walks.begin(), walks.end(),
                           [&](const Beat* m) { return m->target == actor && t >= m->at && t < m->at + m->dur; });
    }

    void Compile(Section& sec, const std::vector<Beat>& beats) {
        walks.clear();
        for (const Beat& b : beats)
            if (b.kind == BeatKind::move && b.dur > 0 && BeatPlays(b, who)) walks.push_back(&b);
        int n = 0;
        for (const Beat& b : beats) {
            ++n;  // counted over every beat, so a bubble keeps its name whoever plays
            if (!BeatPlays(b, who)) continue;
            switch (b.kind) {
                case BeatKind::camera: Camera(sec, b); break;
                case BeatKind::move: Move(sec, b); break;
                case BeatKind::anim: Anim(sec, b); break;
                case BeatKind::say: Say(sec, b, n); break;
                case BeatKind::emoji:
                case BeatKind::think: Reaction(sec, b); break;
                case BeatKind::show: Show(sec, b); break;
                case BeatKind::sound: Sound(sec, b); break;
                case BeatKind::call: Call(sec, b); break;
                case BeatKind::hold: Hold(sec, b); break;
                case BeatKind::place: Place(sec, b); break;
            }
        }
    }
};

}  // namespace

// The man speaks the chosen answer back at the start of every branch, before the girl's
// reaction: a bubble from the restart time to the first beat after it (the hold keeps it until
// it has been read). The question's "echo" member moves or suppresses it. Fast reading never
// holds, so there the echo stays on beside the reaction for a glance's time, until the man's own
// next line at the latest (his bubble takes the same place); the story's timing is unchanged.
std::vector<Beat> WithEcho(const LevelData& level, const std::vector<Beat>& beats, const PlayFor& who) {
    const QuestionData& q = level.question;
    if (!q.present || !q.echo.on) return beats;
    Beat e;
    e.kind = BeatKind::say;
    e.target = "man";
    e.state = kEchoState;
    e.at = q.echo.at ? *q.echo.at : q.at + static_cast<double>(0.1f) + 0.001;
    double next = e.at + 0.4;
    for (const Beat& b : beats)
        if (b.kind == BeatKind::say && b.at > e.at && BeatPlays(b, who)) next = std::min(next, b.at);
    e.dur = q.echo.dur ? *q.echo.dur : std::max(0.05, next - e.at);
    if (!q.echo.dur && ReadingSettings::Mode() == ReadingMode::Fast) {
        double end = e.at + kFastEchoSeconds;
        for (const Beat& b : beats)
            if (b.kind == BeatKind::say && b.target == "man" && b.at > e.at && BeatPlays(b, who))
                end = std::min(end, b.at - 0.05);
        e.dur = std::max(e.dur, end - e.at);
    }
    e.place = "question.echo";
    std::vector<Beat> out{e};
    out.insert(out.end(), beats.begin(), beats.end());
    return out;
}

namespace {
long compiles = 0;
}  // namespace

long LevelCompileCount() { return compiles; }

CompiledLevel CompileLevel(const LevelData& level, const PlayFor& who) {
    ++compiles;
    Compiler c{level, who, {}, {}, {}, {}, {}, {}};
    c.out.asset = std::make_shared<TimelineAsset>();
    TimelineAsset& asset = *c.out.asset;
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d", level.index);
    asset.name = name;
    asset.duration = level.duration;
    for (auto& [actor, at] : level.cast) c.castAt[actor] = glm::vec3(at.x, 0.0f, at.y);
    for (auto& [actor, at] : level.cast) c.EnsureActor(actor);
    for (const PropData& p : level.props) {
        StageObject s;
        s.kind = StageObject::Kind::Prop;
        s.name = p.id;
        s.propKind = p.kind;
        s.position = glm::vec3(p.at.x, 0.0f, p.at.y);
        s.face = p.face;
        c.out.stage.push_back(s);
    }
    for (auto& [actor, at] : level.cast) c.plannedX[actor] = at.x;
    Section opening{asset, nullptr, "script", {}};
    c.Compile(opening, level.script);
    const std::map<std::string, float> afterOpening = c.plannedX;
    const auto openingSits = c.sits;
    if (level.question.present)
        opening.Track(TrackType::Marker, "director").markers.push_back({level.question.at, "StopAndShowMenu", {}});
    if (level.choice.present)
        opening.Track(TrackType::Marker, "director").markers.push_back({level.choice.at, kSmallChoiceMarker, {}});
    for (auto& [groupName, beats] : level.groups) {
        TrackAsset& g = asset.AddTrack(TrackType::Group, groupName);
        Section sec{asset, &g, groupName, {}};
        c.plannedX = afterOpening;  // every branch goes on from where the opening left the cast
        c.sits = openingSits;
        c.groupBeats = &beats;
        c.Compile(sec, WithEcho(level, beats, who));
        c.groupBeats = nullptr;
        // An empty group still has a child, so selecting it mutes and unmutes something.
        if (g.children().empty()) g.AddChild(TrackType::Marker, groupName + " markers");
    }
    return std::move(c.out);
}

std::optional<glm::vec3> SeatPlace(const LevelData& level, const std::string& seat, float fromX) {
    for (const PropData& p : level.props) {
        SeatShape shape;
        if (p.id != seat || !PropSeat(p.kind, &shape)) continue;
        const glm::vec3 at = SeatStagePosition(p.at);
        const float room = std::max(0.0f, shape.halfWidth - 0.3f);  // a sitter's half width in from the end
        // Toward the seat's front (the camera unless it is turned) when its sitter sits on an edge.
        const float turn = glm::radians(p.face);
        const glm::vec2 front = glm::vec2(std::sin(turn), -std::cos(turn)) * shape.front;
        return glm::vec3(std::clamp(fromX + front.x, at.x + front.x - room, at.x + front.x + room), std::max(0.0f, shape.top - kChairHips),
                         at.z + front.y);
    }
    return std::nullopt;
}

// Expects two compiles of the same level, the old one still intact. Groups and root tracks are
// matched by name alone, and groups without a counterpart keep their fresh flags.
void CarryOver(const TimelineAsset& from, TimelineAsset& to) {
    for (TrackAsset* g : to.GroupTracks()) {
        for (const TrackAsset* old : from.GroupTracks()) {
            if (old->name != g->name || old->children().empty()) continue;
            // The first child speaks for the whole group, so the new group ends up entirely muted
            // or entirely unmuted even if it has a different number of tracks.
            const bool muted = old->children().front()->muted;
            for (auto& child : g->children()) child->muted = muted;
            break;
        }
    }
    // Collected first and added afterwards, so names are compared only with the freshly compiled
    // tracks. Two carried tracks that share a name therefore both come over.
    std::vector<const TrackAsset*> added;
    for (const auto& old : from.tracks()) {
        if (old->type == TrackType::Group || !old->children().empty()) continue;
        bool known = std::any_of(to.tracks().begin(), to.tracks().end(),
                                 [&](const std::unique_ptr<TrackAsset>& t) { return t->name == old->name; });
        if (!known) added.push_back(old.get());
    }
    for (const TrackAsset* old : added) {
        // Keeping the old name lets the track be recognised and carried again at the next compile.
        TrackAsset& t = to.AddTrack(old->type, old->name);
        t.muted = old->muted;
        t.binding = old->binding;
        t.restPosition = old->restPosition;
        t.restSize = old->restSize;
        t.clips = old->clips;
        t.markers = old->markers;
    }
}

}  // namespace kemora
