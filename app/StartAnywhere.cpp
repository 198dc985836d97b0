// Start anywhere: the scratch store, the start point in it, and the seek once the level plays.
#include "app/StartAnywhere.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/App.h"
#include "engine/core/DataDir.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/timeline/PlayableDirector.h"
#include "game/progress/KemoraData.h"
#include "game/progress/ResumePoint.h"
#include "game/story/GameManager.h"
#include "game/story/Memories.h"
#include "game/story/StoryConstants.h"
#include "game/story/TimelineEvent.h"
#include "scenes/Scenes.h"
#include "scenes/level/ChapterCard.h"
#include "scenes/level/LevelContent.h"

namespace kemora {

std::optional<StartPoint> ReadStartPoint(const Options& o, std::string& error) {
    auto level = o.Integer("level");
    if (!level) {
        for (const char* needs : {"at", "hearts"})
            if (o.Has(needs)) {
                error = std::string("--") + needs + " needs --level";
                return std::nullopt;
            }
        return std::nullopt;
    }
    StartPoint p;
    if (*level < 0 || *level > kMaxLevelIndex) {
        error = "--level takes a level number 0 to " + std::to_string(kMaxLevelIndex);
        return std::nullopt;
    }
    p.level = static_cast<int>(*level);
    if (auto at = o.Text("at")) {
        // The same reading as the timeline's own times: a plain decimal number of seconds.
        char* end = nullptr;
        errno = 0;
        const double t = std::strtod(at->c_str(), &end);
        if (at->empty() || end != at->c_str() + at->size() || errno != 0 || !(t >= 0) || t > 3600) {
            error = "--at takes seconds into the level, 0 to 3600";
            return std::nullopt;
        }
        p.at = t;
    }
    if (auto g = o.Integer("girl")) {
        if (*g < 1 || *g > 3) {
            error = "--girl takes 1, 2 or 3";
            return std::nullopt;
        }
        p.girl = static_cast<int>(*g);
    }
    if (auto h = o.Integer("hearts")) {
        if (*h < 0 || *h > StartAnywhere::kMaxHearts) {
            error = "--hearts takes a heart score 0 to " + std::to_string(StartAnywhere::kMaxHearts);
            return std::nullopt;
        }
        p.hearts = static_cast<int>(*h);
    }
    return p;
}

namespace {

// A copy of a data-folder file (or none when it does not exist); false when the copy fails.
bool CopyIfThere(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::remove(to, ec);
    if (!std::filesystem::exists(from, ec)) return true;
    return std::filesystem::copy_file(from, to, ec) && !ec;
}

bool MoveToScratch() {
    const std::string prefs = DataDir::File(StartAnywhere::kScratchPrefs);
    {
        std::ofstream out(prefs, std::ios::binary | std::ios::trunc);
        out << Prefs::ToJson();
        if (!out) {
            std::cerr << "kemora: cannot write " << prefs << "\n";
            return false;
        }
    }
    if (!Prefs::Open(prefs)) {
        std::cerr << "kemora: cannot read " << prefs << "\n";
        return false;
    }
    const std::string memories = DataDir::File(StartAnywhere::kScratchMemories);
    if (!CopyIfThere(DataDir::File(Memories::kFileName), memories)) {
        std::cerr << "kemora: cannot copy the memories to " << memories << "\n";
        return false;
    }
    Memories::Load(memories);  // an ending or best answer reached here is not one of the player's
    return true;
}

// Started past the last level's question, the level plays the ending the stored score earns
// (as the answer would have chosen it), and past the switch to the good ending (a yes-ending
// below the wedding's score), the good ending: otherwise the first group stays selected and the
// start shows an ending the score never reaches.
void StartInLastLevelEnding(PlayableDirector& d, double t) {
    TimelineEvent* te = TimelineEvent::instance.get();
    GameManager* gm = GameManager::instance.get();
    if (!te || !gm || !d.playableAsset) return;
    std::optional<double> question;
    for (const TrackAsset* track : d.playableAsset->LeafTracks())
        for (const TimelineMarker& m : track->markers)
            if (m.operation == "StopAndShowMenu" && !track->parent()) question = m.time;
    if (!question || t <= *question) return;
    std::string group = te->LastLevelGroup(gm->headSum, static_cast<int>(gm->girlType));
    if (group.empty()) return;
    for (const TrackAsset* g : d.playableAsset->GroupTracks()) {
        if (g->name != group || gm->headSum >= story::kJumEndingScore) continue;
        for (const auto& child : g->children())
            for (const TimelineMarker& m : child->markers)
                if (m.operation == "JumEnding" && m.time <= t) group = "ending2";
    }
    te->SetOnlyGroupActive(group);
    d.Stop();
    d.SetTime(t);
    d.Play();
    Log::Info("START: level " + std::to_string(story::kLastLevel) + " plays its ending group " + group);
}

}  // namespace

int StartAnywhereMode(App& app) {
    std::string error;
    std::optional<StartPoint> start = ReadStartPoint(app.options(), error);
    if (!error.empty()) {
        std::cerr << "kemora: " << error << "\n";
        return 2;
    }
    if (!start) return -1;
    if (!MoveToScratch()) return 1;
    const StartPoint p = *start;
    if (p.girl) Prefs::SetInt("GIRL_TYPE", *p.girl);
    KemoraData::SetLevel(p.level);
    if (p.hearts) KemoraData::SetHeadSum(*p.hearts);
    KemoraData::SetMiniGamePlaying(0);
    resume::Forget();  // the start point given is where it starts
    Prefs::Save();
    StartSceneIndex() = kLevelScene;
    Log::Info("START: level " + std::to_string(p.level) + " at " + std::to_string(p.at) + " s for girl " +
              std::to_string(std::max(1, Prefs::GetInt("GIRL_TYPE"))) + " with " + std::to_string(KemoraData::GetHeadSum()) +
              " hearts; the store is the scratch copy " + Prefs::path());
    // Once the level's timeline plays, it jumps to the start time (markers on the way do not
    // fire, as when a resumed level starts part-way), and the start's cards go.
    auto done = std::make_shared<bool>(p.at <= 0);
    World* world = &app.world();
    app.AddFrameWatcher([p, done, world]() -> int {
        if (*done) return -1;
        GameManager* gm = GameManager::instance.get();
        TimelineEvent* te = TimelineEvent::instance.get();
        PlayableDirector* d = te ? te->director.get() : nullptr;
        if (!gm || !d || gm->indexTimeLinelevel != p.level || !d->hasGraph()) return -1;
        *done = true;
        double t = std::min(p.at, d->duration());
        if (t < p.at)
            Log::Warning("START: level " + std::to_string(p.level) + " lasts " + std::to_string(d->duration()) +
                         " s; it starts at its end");
        d->SetTime(t);
        if (p.level == story::kLastLevel) StartInLastLevelEnding(*d, t);
        // A start card may hold the story under it; it lets go as it goes.
        bool held = false;
        for (ChapterCard* card : world->FindObjectsOfType<ChapterCard>(true)) {
            held = held || card->hold.get() == d;
            card->hold = nullptr;
            world->Destroy(&card->gameObject());
        }
        if (held && d->state() == PlayState::Paused) d->Resume();
        Log::Info("START: level " + std::to_string(p.level) + " plays from " + std::to_string(t) + " s");
        return -1;
    });
    return -1;
}

}  // namespace kemora
