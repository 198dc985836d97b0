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

namespace kemora {

class AnswerLevel;
class GameObject;
class PlayableDirector;

class TimelineEvent : public Component {
public:
    // The 32-bit float 0.1 widened to 64 bits: the restart offset after a remembered time.
    static constexpr double kRestartOffset = static_cast<double>(0.1f);

    Ref<PlayableDirector> director;
    Ref<PlayableDirector> directorStart;
    static Ref<TimelineEvent> instance;
    std::vector<Ref<PlayableDirector>> allTimeLine;
    Ref<Component> manIk;      // the player's PlayerIk (a PlayerIkControl)
    Ref<GameObject> miniGame;  // carries the MiniGameManager (a MiniGameHandOver)
    bool playTheMiniGame = false;
    bool justPlayOne = true;
    double lastTimeStop = 0;
    bool canCallStopFall = true;
    bool isBestEnding = true;

    void LoadGame();
    void CheckPlayMiniGame();
    void StopAndShowMenu();
    void ShowMenu();
    void Play(AnswerLevel* answerLevel, const std::string& endingSet, const std::string& endingTypetex,
              bool isBestEnding);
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
};

}  // namespace kemora
