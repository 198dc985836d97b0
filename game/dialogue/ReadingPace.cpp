// Taps, holds, skipping and the backlog record of a story level.
#include "game/dialogue/ReadingPace.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/EventSystem.h"
#include "game/dialogue/ReadingSettings.h"
#include "game/dialogue/SeenLines.h"
#include "game/dialogue/TextEffct.h"
#include "game/progress/ResumePoint.h"
#include "game/story/GameManager.h"
#include "game/story/MemoryRun.h"
#include "game/story/ShowEnding.h"
#include "game/story/TimelineEvent.h"
#include "game/story/UImanager.h"

namespace kemora {

namespace {

// Lets the player's reading set the pace of the level's directors. An Input-phase hook calls
// Update, which turns input into taps and skipping, sets the current director's speed and records
// the showing lines. The directors call Limit through advanceLimit, and it shortens a step that
// would switch off an unread line or skip past a stopping point. The two share the hold state:
// Limit sets cappedThisStep_ while a director cannot move, and Update ends the hold once it finds
// the flag unset, then clears it for the next round.
ReadingPace* live = nullptr;

// A held line stops this far before its bubble's clip ends, so the bubble stays on.
constexpr double kEdge = 1e-4;
constexpr int kBacklogLevels = 3;  // the current level and the two before it

// The seen-lines file accepts only the digits 0 to 2 for a girl, so a missing manager or a value
// outside that range counts as 0.
int Girl() {
    GameManager* gm = GameManager::instance.get();
    int g = gm ? static_cast<int>(gm->girlType) : 0;
    return g >= 0 && g <= 2 ? g : 0;
}

int Level() {
    GameManager* gm = GameManager::instance.get();
    return gm ? gm->indexTimeLinelevel : 0;
}

// Markers a rollback may play through again: they only dress the scene for its time. Every
// other operation (the question, the runner, a jump, the level's end) is a wall.
bool Replayable(const std::string& op) { return op == "Fade" || op == "CameraSake" || op == "StopIkall"; }

// The latest wall at or before `t` (-1: none).
double LastWall(const PlayableDirector& d, double t, std::string* op = nullptr) {
    double wall = -1;
    for (const TimelineMarker& m : d.LiveMarkers())
        if (m.time <= t && !Replayable(m.operation) && m.time > wall) {
            wall = m.time;
            if (op) *op = m.operation;
        }
    return wall;
}

// The first wall after 0 (none: +inf).
double FirstWall(const PlayableDirector& d) {
    double wall = 1e300;
    for (const TimelineMarker& m : d.LiveMarkers())
        if (m.time > 0 && !Replayable(m.operation)) wall = std::min(wall, m.time);
    return wall;
}

// The level's line clips: the activation spans whose object is the nearest driven object above
// a line bubble (an actor shown by a clip holds its bubbles too, but it is no line).
struct LineSpan {
    double start, end;
    TextEffct* fx;
};
// `typing` finds the line under an activation (ReadingPace keeps what it found, so the walk down
// the activation's objects is not made every frame).
template <class Typing>
std::vector<LineSpan> LineSpans(const PlayableDirector& d, Typing typing) {
    const auto spans = d.LiveActivations();
    std::vector<const GameObject*> driven;
    for (const auto& s : spans) driven.push_back(s.object);
    std::vector<LineSpan> out;
    for (const auto& s : spans) {
        TextEffct* fx = typing(*const_cast<GameObject*>(s.object));
        if (!fx) continue;
        const Transform* t = &fx->gameObject().transform();
        while (t && std::find(driven.begin(), driven.end(), &t->gameObject()) == driven.end()) t = t->parent();
        if (t && &t->gameObject() == s.object) out.push_back({s.start, s.end, fx});
    }
    return out;
}

std::string Seconds(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", s);
    return b;
}

}  // namespace

ReadingPace* ReadingPace::current() { return live; }

// After this returns, the hook's closure is what keeps the pace alive. Resetting the pointer there
// runs the destructor, which saves the seen lines, and later calls of the hook find it null and
// return.
void ReadingPace::Install(World& world, TimelineEvent& story) {
    auto pace = std::make_shared<ReadingPace>(world);
    SeenLines::Load();
    Ref<TimelineEvent> te(&story);
    auto hook = std::make_shared<int>(0);
    *hook = world.AddHook(FramePhase::Input, [pace, te, hook]() mutable {
        if (!pace) return;
        if (!te) {  // the level scene is gone: the pace goes with it
            if (live == pace.get()) live = nullptr;
            pace.reset();
            return;
        }
        pace->Update();
    });
}

ReadingPace::ReadingPace(World& world) : world_(world) { live = this; }

ReadingPace::~ReadingPace() {
    if (live == this) live = nullptr;
    SeenLines::Save();
    // The limit captures this object's address, so it is taken off any director that outlives the
    // pace; a director already gone reads as null.
    for (auto& r : hooked_)
        if (PlayableDirector* d = r.get()) d->advanceLimit = nullptr;
}

void ReadingPace::Hook(PlayableDirector& d) {
    ReadingPace* self = this;
    // The test of live comes before self is used: once another pace has taken over, the step
    // passes through unchanged.
    d.advanceLimit = [self, dr = Ref<PlayableDirector>(&d)](double from, double to) {
        PlayableDirector* dd = dr.get();
        return live == self && dd ? self->Limit(*dd, from, to) : to;
    };
    hooked_.emplace_back(&d);
}

PlayableDirector* ReadingPace::Current() const {
    TimelineEvent* te = TimelineEvent::instance.get();
    return te ? te->director.get() : nullptr;
}

std::vector<TextEffct*> ReadingPace::ShowingLines() const {
    std::vector<TextEffct*> out;
    // The enabled list is shared by the whole process, so bubbles of another world have to be
    // filtered out here.
    for (TextEffct* fx : TextEffct::Enabled())
        if (&fx->world() == &world() && fx->showing() && fx->gameObject().activeInHierarchy()) out.push_back(fx);
    return out;
}

// Hurry stands left of the || so that it runs for each bubble, even after one has answered true.
// With one bubble typing and another whole, the first tap only completes the typing one; the next
// tap ends the wait of both.
bool ReadingPace::Tap() {
    bool did = false;
    std::vector<TextEffct*> lines = ShowingLines();
    for (TextEffct* fx : lines) did = fx->Hurry() || did;
    if (did) return true;
    for (TextEffct* fx : lines) did = fx->TapWhole() || did;
    return did;
}

// Clears the HUD toggle as well, since Update would otherwise switch skipping on again in the next
// frame. The speed is reset here because this runs inside a director's step, before the next
// Update.
void ReadingPace::StopSkipping(const std::string& why) {
    if (!skipping_ && !skipToggle) return;
    skipToggle = false;
    skipping_ = false;
    ctrlBlocked_ = true;  // Ctrl must be let go before it skips again
    if (PlayableDirector* d = Current()) d->speed = 1.0;
    Log::Info("READING: skipping stops at " + why);
}

TextEffct* ReadingPace::TypingUnder(GameObject& activation) {
    World& w = world();
    auto newest = [&w] {
        auto all = w.ComponentsCreatedAfter(0);
        return all.empty() ? 0 : all.back()->GetInstanceID();
    };
    auto it = typing_.find(&activation);
    if (it != typing_.end() && it->second.object.get() == &activation) {
        if (TextEffct* fx = it->second.fx.get()) return fx;
        // None was there, and nothing has been made since that could be one.
        if (!it->second.fx.expired() && w.ComponentsCreatedAfter(it->second.newestId).empty()) return nullptr;
    }
    if (typing_.size() > 256)  // activations come and go with the levels: forget the dead ones
        std::erase_if(typing_, [](const auto& kv) { return !kv.second.object; });
    TextEffct* fx = activation.GetComponentInChildren<TextEffct>(true);
    typing_[&activation] = TypingOf{&activation, fx, newest()};
    return fx;
}

double ReadingPace::Limit(PlayableDirector& d, double from, double to) {
    double limit = to;
    std::string line;
    if (backlogOpen_ || hidden_) {
        limit = from;
        line = backlogOpen_ ? "the backlog" : "the hidden interface";
    }
    const ReadingMode mode = ReadingSettings::Mode();
    if (mode == ReadingMode::Fast && !skipping_ && !backlogOpen_ && !hidden_) return to;  // nothing can hold
    const int girl = Girl();
    for (const auto& span : d.LiveActivations()) {
        if (skipping_ && span.start > from && span.start <= limit && span.object->GetComponent<ShowEnding>()) {
            limit = span.start;
            StopSkipping("the reveal");
        }
        TextEffct* fx = TypingUnder(*span.object);
        if (!fx) continue;
        if (skipping_ && span.start > from && span.start <= limit && !fx->term.empty() && !SeenLines::Seen(girl, fx->term)) {
            limit = span.start;
            StopSkipping("an unseen line (" + fx->term + ")");
        }
        if (mode == ReadingMode::Fast) continue;
        if (span.start <= from && span.end > from && span.end <= to + kEdge && !fx->IsRead()) {
            if (span.end - kEdge < limit) {
                limit = std::max(from, span.end - kEdge);
                line = fx->term.empty() ? "the answer" : fx->term;
            }
        }
    }
    if (skipping_)
        for (const TimelineMarker& m : d.LiveMarkers())
            if (m.time > from && m.time <= limit && (m.operation == "StopAndShowMenu" || m.operation == "StopFall" || m.operation == "SmallChoice")) {
                limit = m.time;
                StopSkipping(m.operation == "StopFall" ? "the fall point" : m.operation == "SmallChoice" ? "a choice" : "the question");
            }
    if (limit <= from && !line.empty()) {
        cappedThisStep_ = true;
        if (!holding_) {
            holding_ = true;
            holdStart_ = world().time().time;
            holdLine_ = line;
            Log::Info("READING: hold at " + Seconds(from) + " s of " + d.gameObject().name + " for " + line);
        }
    }
    return limit;
}

void ReadingPace::Record() {
    const int level = Level();
    if (level != lastLevel_) {
        lastLevel_ = level;
        replayUntil_ = 0;
        rolledTo_ = -1;
        showWhole_ = -1;
        resumeLine_ = -1;
        resumeFrom_ = resume::Current();
        log_.erase(std::remove_if(log_.begin(), log_.end(),
                                  [&](const LogEntry& e) { return e.level <= level - kBacklogLevels; }),
                   log_.end());
    }
    logged_.erase(std::remove_if(logged_.begin(), logged_.end(),
                                 [](const Ref<TextEffct>& r) { return !r || !r->showing(); }),
                  logged_.end());
    const int girl = Girl();
    PlayableDirector* d = Current();
    const bool replaying = d && d->time() < replayUntil_;
    for (TextEffct* fx : ShowingLines()) {
        if (!fx->term.empty()) SeenLines::Mark(girl, fx->term);
        if (std::any_of(logged_.begin(), logged_.end(), [&](const Ref<TextEffct>& r) { return r.get() == fx; })) continue;
        logged_.emplace_back(fx);
        if (fx->getTextOnUi || replaying) continue;  // the spoken answer is logged with the question
        log_.push_back({level, fx->speakerName, fx->lineText(), false});
    }
    if (UImanager* ui = UImanager::instance.get()) {
        if (!ui->answerChose.empty() && ui->answerChose != lastAnswer_) {
            lastAnswer_ = ui->answerChose;
            log_.push_back({level, "", ui->answerChose, true});
        }
        if (ui->questionUp()) SeenLines::Save();
    }
    if (d) KeepResumeLine(*d);
}

void ReadingPace::KeepResumeLine(PlayableDirector& d) {
    // Only lines before the level's first wall: from the start up to there nothing is stored,
    // so the level can be taken up at such a line from the state it started in.
    if (ReadingSettings::ForcedFast()) return;  // a tool's run (headless, benchmarks) is no place to take up
    if (MemoryRun::active()) return;                // a replayed memory is no place in the story
    const double wall = FirstWall(d);
    double best = resumeLine_;
    for (const LineSpan& span : LineSpans(d, [this](GameObject& o) { return TypingUnder(o); })) {
        if (span.start <= best || span.start >= wall || span.start > d.time()) continue;
        TextEffct* fx = span.fx;
        if (!fx->showing() || fx->typing() || fx->partIndex() + 1 < fx->partCount()) continue;
        best = span.start;
    }
    if (best <= resumeLine_) return;
    resumeLine_ = best;
    resume::Keep(resumeFrom_, best);
    Log::Info("READING: resume point " + Seconds(best) + " s of level " + std::to_string(resumeFrom_.level));
}

ReadingPace::Rollback ReadingPace::RollBack() {
    PlayableDirector* d = Current();
    if (!d || !d->hasGraph()) return Rollback::NotNow;
    TimelineEvent* te = TimelineEvent::instance.get();
    if (te && te->miniGameShowing()) return Rollback::NotNow;
    if (UImanager* ui = UImanager::instance.get(); ui && ui->questionUp()) {
        Log::Info("READING: rollback refused, the question waits for an answer");
        return Rollback::QuestionOpen;
    }
    const double now = d->time();
    // The line showing now (the latest one on), else the last one that was on.
    double showing = -1, last = -1;
    std::vector<double> starts;
    for (const LineSpan& span : LineSpans(*d, [this](GameObject& o) { return TypingUnder(o); })) {
        starts.push_back(span.start);
        if (span.start <= now && span.end > now) showing = std::max(showing, span.start);
        if (span.start <= now) last = std::max(last, span.start);
    }
    double target = -1;
    if (showing >= 0) {
        for (double s : starts)
            if (s < showing) target = std::max(target, s);
    } else {
        target = last;
    }
    std::string wallOp;
    const double wall = LastWall(*d, now, &wallOp);
    if (target < 0 || target <= wall) {
        const bool answered = wall >= 0 && wallOp == "StopAndShowMenu";
        Log::Info(std::string("READING: rollback refused at ") + Seconds(now) + " s, " +
                  (answered ? "the answer is given" : "the start of the level"));
        return answered ? Rollback::Answered : Rollback::LevelStart;
    }
    if (skipping_ || skipToggle) StopSkipping("a rollback");
    replayUntil_ = std::max(replayUntil_, now);
    rolledTo_ = target;
    showWhole_ = target;
    d->SetTime(target);
    Log::Info("READING: rollback from " + Seconds(now) + " s to " + Seconds(target) + " s of " + d->gameObject().name);
    return Rollback::Done;
}

void ReadingPace::Update() {
    World& w = world();
    if (!started_) {
        started_ = true;
        if (TimelineEvent* te = TimelineEvent::instance.get())
            for (auto& d : te->allTimeLine)
                if (d) Hook(*d);
    }
    InputState& in = w.input();
    // A tap: Space, Enter, or a press outside any widget that takes the pointer. A press on a
    // button is never a tap, also when its click changed the screen in the same frame (Continue
    // closes the pause panel, and what lies under it is no button).
    bool tap = in.GetKeyDown(Key::Space) || in.GetKeyDown(Key::Return);
    if (in.GetPointerDown() && !in.pointerTaken() && !EventSystem::HandlerAt(w, in.pointerPosition())) tap = true;
    if (tap && !backlogOpen_ && !hidden_ && !in.GetSecondaryDown() && Time::timeScale() > 0) Tap();
    // A line a rollback went back to shows whole as it comes on.
    if (showWhole_ >= 0)
        if (PlayableDirector* d = Current()) {
            for (const LineSpan& span : LineSpans(*d, [this](GameObject& o) { return TypingUnder(o); }))
                if (span.start == showWhole_)
                    if (TextEffct* fx = span.fx; fx->showing()) {
                        fx->Hurry();
                        if (!fx->typing()) showWhole_ = -1;
                    }
            if (d->time() < showWhole_ || d->time() > showWhole_ + 1.0) showWhole_ = -1;
        }

    // Skipping: Ctrl held or the HUD toggle; what has been seen hurries and counts as read.
    bool ctrl = in.GetKey(Key::Ctrl);
    if (!ctrl) ctrlBlocked_ = false;
    bool want = skipToggle || (ctrl && !ctrlBlocked_);
    UImanager* ui = UImanager::instance.get();
    if (ui && ui->questionUp()) want = false;
    if (want != skipping_) {
        skipping_ = want;
        Log::Info(std::string("READING: skipping ") + (want ? "on" : "off"));
    }
    if (PlayableDirector* d = Current()) d->speed = skipping_ ? kSkipSpeed : 1.0;
    if (skipping_) {
        const int girl = Girl();
        for (TextEffct* fx : ShowingLines())
            if (fx->term.empty() || SeenLines::Seen(girl, fx->term)) {
                fx->Hurry();
                fx->TapWhole();
            }
    }
    Record();

    if (holding_ && !cappedThisStep_) {
        holding_ = false;
        heldFor_ = w.time().time - holdStart_;
        Log::Info("READING: hold over after " + Seconds(heldFor_) + " s (" + holdLine_ + ")");
    }
    cappedThisStep_ = false;
}

}  // namespace kemora
