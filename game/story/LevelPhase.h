// One level's flow as one object, owned by the story director: the question shown, answered
// with a verdict, the chosen branch, the runner, the level end and the next level. The
// director, the level UI and the runner move it on by calling it and get back what they need
// (whether the question shows, the time a branch restarts at, whether the runner may start,
// the level end's pay-out), so no step leaves a flag behind for another object to find.
//
// The names other parts of the game read (GameManager::canClick, UImanager::isCorect,
// TimelineEvent::justPlayOne, lastTimeStop, canCallStopFall, isBestEnding, playTheMiniGame)
// are accessors that read this object.
#pragma once

namespace kemora {

class LevelPhase {
public:
    // The 32-bit float 0.1 widened to 64 bits: the restart offset after a remembered time.
    static constexpr double kRestartOffset = static_cast<double>(0.1f);

    // A choice as the question judged it.
    struct Verdict {
        bool right = true;  // right for the girl played
        bool best = true;   // a best answer (more hearts at the level end)
    };

    // What a level end pays and whether the interstitial rule applies to it.
    struct Payout {
        int hearts = 0;             // hearts the presentation adds; 0 pays nothing
        bool interstitial = false;  // the ad manager may show an interstitial now
    };

    // The question point: true when the question is to be shown now (once per branch start);
    // the director's time is then kept as the point the chosen branch restarts from.
    bool ReachQuestion(double directorTime);
    // The restart point set directly (a finished story replays its ending from its question).
    void SetQuestionTime(double t) { questionTime_ = t; }

    // The reveal has finished: the answers may be clicked.
    void OpenAnswers() { answersOpen_ = true; }
    // A click on an answer judged `right`: taken only while the answers are open; it closes
    // them (no second choice) and keeps the verdict. False when the click is ignored.
    bool TakeAnswer(bool right);

    // The chosen branch starts: the verdict and best flag are kept for the level end, the
    // runner may start again, and the returned time (the question's + the restart offset) is
    // where the director plays the branch from.
    double StartBranch(Verdict v);
    // The branch is playing: its question may show again when its marker is reached.
    void BranchPlaying() { questionArmed_ = true; }

    // The runner point: the verdict is dropped (the level end that follows pays nothing).
    // False when the runner has already run since the last answer (the point does nothing).
    bool ReachRunner();
    // The runner has been handed over; a further runner point waits for the next answer.
    void RunnerStarted() { runnerArmed_ = false; }
    // The level loaded with a runner left in progress, which starts again now (or not).
    void SetResumedRun(bool resumed) { resumedRun_ = resumed; }
    // A runner has been won: true when it was one resumed at level load (it ends its level);
    // the mark is cleared either way.
    bool EndRun();

    // The level end: what it pays, drawn now from the engine's generator. Levels 0 and 2, the
    // last level and a replay from the memories pay nothing; a best answer pays more (more
    // still on desktop builds); any other right answer pays a little and may show an advert.
    Payout LevelEnd(int level, bool memoryRun, bool desktop) const;

    // The views the rest of the game reads.
    bool answersOpen() const { return answersOpen_; }
    bool verdictRight() const { return verdict_.right; }
    bool best() const { return verdict_.best; }
    bool questionArmed() const { return questionArmed_; }
    double questionTime() const { return questionTime_; }
    bool runnerArmed() const { return runnerArmed_; }
    bool resumedRun() const { return resumedRun_; }

private:
    Verdict verdict_;             // the last choice; the runner point clears `right`
    bool answersOpen_ = false;    // the click gate
    bool questionArmed_ = true;   // the question may still show for this branch start
    double questionTime_ = 0;     // where the question stopped the timeline
    bool runnerArmed_ = true;     // the runner may still start before the next answer
    bool resumedRun_ = false;     // this level load resumed a runner left in progress
};

}  // namespace kemora
