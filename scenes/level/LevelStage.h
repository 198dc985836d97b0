// A level's stage: the actors, props, bubbles and switches its timeline binds. Built when the
// level's director first builds its graph and dropped when the level is switched off, so only
// the playing level's objects take part in the frame.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/progress/GirlType.h"
#include "scenes/level/LevelTimeline.h"

namespace kemora {

class AnswerLevel;
class GameObject;
class PlayableDirector;

// Gives the level's props their depth on the stage: written x kept, most behind the actors
// (the camera looks along +z, so farther means larger z), held things near them or on the
// table, bed or bench at their x, sky things high and far.
void PlaceStageProps(std::vector<StageObject>& spec);

class LevelStage : public Component {
public:
    std::vector<StageObject> spec;
    std::vector<HoldCue> holds;  // who holds which prop from when
    // The chosen girl's look for "girl" (none: the game's chosen girl).
    std::optional<GirlType> girlLook;
    std::string place;  // the stage set (content/places/<place>.json)
    Ref<PlayableDirector> director;
    Ref<AnswerLevel> record;  // its question: the actors' poses while it waits
    // The level's content: when set, every build compiles it afresh for the girl played and the
    // heart score stored at that moment (the level's start), keeping the group selection.
    std::shared_ptr<const LevelData> level;
    bool built() const { return static_cast<bool>(stage_); }
    // The level starts: compiles it once for the girl played, her stored heart score and
    // choices, and gives the director the timeline (the group selection comes after). The
    // stage built for that start uses this compile.
    void Prepare();
    void Build();
    // Drops the stage so the director's next build compiles the level again for the choices
    // stored now (the answer just given), for the girl and score it started with, without
    // showing the level's start cards again.
    void Rebuild();
    // The same mid-opening (a smaller choice was just picked): the stage is built again for the
    // choices stored now and the director goes on playing from the same time, firing nothing
    // at that time again.
    void RebuildAndGoOn();
    // New content for this level (a writer's edit). A playing stage is rebuilt at once from it,
    // compiled for the girl and heart score the level started with, the group selection kept
    // and no start card shown again; the director goes on from the same timeline time in the
    // same state (playing, or paused at the question). A stage not built takes it at its next
    // start.
    void Reload(std::shared_ptr<const LevelData> fresh);

protected:
    void OnDisable() override;
    // While the runner mini-game shows, the story stage (actors, bubbles, set) steps out of view.
    void LateUpdate() override;

private:
    Ref<GameObject> stage_;
    std::optional<PlayFor> startedFor_;  // who the level was compiled for at its start
    StoryChoices choices_;               // the choices it was compiled for (startedFor_ points here)
    bool prepared_ = false;  // compiled for a start whose stage is not built yet
    bool reloading_ = false;
    bool rebuilding_ = false;  // an answer it reads was given: compile again, no start cards
    void CompileForStart();
    void Compile(const PlayFor& who);
    // Takes the stage out of the level's tree at once (so new tracks bind new objects of the
    // same names) and destroys it at the end of the frame.
    void DropStage();
};

}  // namespace kemora
