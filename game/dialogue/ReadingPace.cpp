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
#include "game/story/GameManager.h"
#include "game/story/ShowEnding.h"
#include "game/story/TimelineEvent.h"
#include "game/story/UImanager.h"

namespace kemora {

namespace {

ReadingPace* live = nullptr;

// A held line stops this far before its bubble's clip ends, so the bubble stays on.
constexpr double kEdge = 1e-4;
constexpr int kBacklogLevels = 3;  // the current level and the two before it

int Girl() {
    GameManager* gm = GameManager::instance.get();
    int g = gm ? static_cast<int>(gm->girlType) : 0;
    return g >= 0 && g <= 2 ? g : 0;
}

int Level() {
    GameManager* gm = GameManager::instance.get();
    return gm ? gm->indexTimeLinelevel : 0;
}

std::string Seconds(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", s);
    return b;
}

}  // namespace

ReadingPace* ReadingPace::current() { return live; }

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
    for (auto& r : hooked_)
        if (PlayableDirector* d = r.get()) d->advanceLimit = nullptr;
}

void ReadingPace::Hook(PlayableDirector& d) {
    ReadingPace* self = this;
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
    for (TextEffct* fx : TextEffct::Enabled())
        if (&fx->world() == &world() && fx->showing() && fx->gameObject().activeInHierarchy()) out.push_back(fx);
    return out;
}

bool ReadingPace::Tap() {
    bool did = false;
    std::vector<TextEffct*> lines = ShowingLines();
    for (TextEffct* fx : lines) did = fx->Hurry() || did;
    if (did) return true;
    for (TextEffct* fx : lines) did = fx->TapWhole() || did;
    return did;
}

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
    if (backlogOpen_) {
        limit = from;
        line = "the backlog";
    }
    const ReadingMode mode = ReadingSettings::Mode();
    if (mode == ReadingMode::Fast && !skipping_ && !backlogOpen_) return to;  // nothing can hold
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
            if (m.time > from && m.time <= limit && (m.operation == "StopAndShowMenu" || m.operation == "StopFall")) {
                limit = m.time;
                StopSkipping(m.operation == "StopFall" ? "the fall point" : "the question");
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
        log_.erase(std::remove_if(log_.begin(), log_.end(),
                                  [&](const LogEntry& e) { return e.level <= level - kBacklogLevels; }),
                   log_.end());
    }
    logged_.erase(std::remove_if(logged_.begin(), logged_.end(),
                                 [](const Ref<TextEffct>& r) { return !r || !r->showing(); }),
                  logged_.end());
    const int girl = Girl();
    for (TextEffct* fx : ShowingLines()) {
        if (!fx->term.empty()) SeenLines::Mark(girl, fx->term);
        if (std::any_of(logged_.begin(), logged_.end(), [&](const Ref<TextEffct>& r) { return r.get() == fx; })) continue;
        logged_.emplace_back(fx);
        if (fx->getTextOnUi) continue;  // the spoken answer is logged with the question
        log_.push_back({level, fx->speakerName, fx->lineText(), false});
    }
    if (UImanager* ui = UImanager::instance.get()) {
        if (!ui->answerChose.empty() && ui->answerChose != lastAnswer_) {
            lastAnswer_ = ui->answerChose;
            log_.push_back({level, "", ui->answerChose, true});
        }
        if (ui->questionUp()) SeenLines::Save();
    }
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
    if (tap && !backlogOpen_ && Time::timeScale() > 0) Tap();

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
