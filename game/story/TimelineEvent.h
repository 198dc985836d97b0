// The story director: picks the level's timeline, selects the branch that plays by muting
// groups of tracks, stops at the question and shows it, replays the chosen branch after the
// answer, hands over to the mini-game and takes the story back, and at the end of every level
// grants the hearts, fades to black and moves on to the next level's timeline, storing the
// new level at once. Level timelines call it through markers (CallOperation).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/timeline/TimelineAsset.h"
#include "game/story/LevelPhase.h"

namespace kemora {

class AnswerLevel;
class GameObject;
class PlayableDirector;

class TimelineEvent : public Component {
public:
    // The 32-bit float 0.1 widened to 64 bits: the restart offset after a remembered time.
    static constexpr double kRestartOffset = LevelPhase::kRestartOffset;

    Ref<PlayableDirector> director;
    Ref<PlayableDirector> directorStart;
    static Ref<TimelineEvent> instance;
    std::vector<Ref<PlayableDirector>> allTimeLine;
    Ref<Component> manIk;      // the player's PlayerIk (a PlayerIkControl)
    Ref<GameObject> miniGame;  // carries the MiniGameManager (a MiniGameHandOver)
    // Called as a level starts, before its branch is chosen: the scene compiles the level's
    // timeline for the girl played, once per start, and gives it to the level's director.
    std::function<void(int level)> prepareLevel;
    // A level's smaller choice was reached (its "SmallChoice" marker, placed by the level's
    // "choice" member): the level scene opens the choice's card for the playing level.
    static std::function<void(int level)> onSmallChoice;
    void SmallChoice();
    // The level's flow (question, verdict, branch, runner, level end) and the live director's
    // (none while no level scene is up). The names below read it.
    LevelPhase& phase() { return phase_; }
    const LevelPhase& phase() const { return phase_; }
    static LevelPhase* livePhase() { return instance ? &instance->phase_ : nullptr; }
    // This level load resumed a runner that was in progress.
    bool playTheMiniGame() const { return phase_.resumedRun(); }
    // The question may still show for the current branch start.
    bool justPlayOne() const { return phase_.questionArmed(); }
    // Director time at which the question stopped the timeline.
    double lastTimeStop() const { return phase_.questionTime(); }
    // The runner may still start before the next answer.
    bool canCallStopFall() const { return phase_.runnerArmed(); }
    // The last answer was a best answer.
    bool isBestEnding() const { return phase_.best(); }

    void LoadGame();
    void CheckPlayMiniGame();
    void StopAndShowMenu();
    void ShowMenu();
    // The chosen branch, with the verdict the phase holds (the question flow passes its own
    // through PlayChosen).
    void Play(AnswerLevel* answerLevel, const std::string& endingSet, const std::string& endingTypetex, bool best);
    void PlayChosen(AnswerLevel* answerLevel, const std::string& endingSet, const std::string& endingTypetex,
                    LevelPhase::Verdict verdict);
    void StopFall();
    void BackStory();
    void NeckTimeLine(int index);
    void EndingStop();
    void Fade(float TM);
    void CameraSake();
    void StopIkall();
    void Stop();
    void JumpTime(float tm);
    void JumEnding();
    void PlayTimeLine(const std::string& names);
    void TetMainTimeLine(int index);
    void SetOnlyGroupActive(const std::string& groupName);
    void SetGroupActives(const std::string& groupName, bool active);
    // Marker operations: the branch is already chosen by muting groups (SetOnlyGroupActive);
    // these only let the held director go on.
    void OnCorrect();
    void OnWrong();

    // Markers: the operations a timeline marker may call, and the call itself. An unknown
    // name logs a warning and does nothing.
    struct MarkerOperation {
        const char* name;
        void (*call)(TimelineEvent&, const MarkerArgument&);
    };
    static const std::vector<MarkerOperation>& MarkerOperations();
    static const MarkerOperation* FindMarkerOperation(const std::string& name);
    static bool HasMarkerOperation(const std::string& name);
    void CallOperation(const TimelineMarker& marker);

    // The ending group at the last level for a heart score and girl ("" for an unknown girl).
    std::string LastLevelGroup(int heartScore, int girl) const;
    bool miniGameShowing() const;

protected:
    void Awake() override;

private:
    void ReplayEnding();
    Routine DelayEnd();
    Routine NeckTimelineDelay();
    void ApplyInterstitialRule();
    PlayableDirector* DirectorAt(int index) const;
    // Makes the level's director the live one (every other level stops and hides) and has its
    // timeline prepared; none past the last level.
    PlayableDirector* EnterLevel(int index);
    LevelPhase phase_;
};

}  // namespace kemora
