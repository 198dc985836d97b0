// One level's flow: the question, the verdict, the branch, the runner and the level end's pay.
#include "game/story/LevelPhase.h"

#include "engine/core/Random.h"
#include "game/story/StoryConstants.h"

namespace kemora {

bool LevelPhase::ReachQuestion(double directorTime) {
    if (!questionArmed_) return false;
    questionTime_ = directorTime;
    questionArmed_ = false;
    return true;
}

bool LevelPhase::TakeAnswer(bool right) {
    if (!answersOpen_) return false;
    answersOpen_ = false;
    verdict_.right = right;
    return true;
}

double LevelPhase::StartBranch(Verdict v) {
    runnerArmed_ = true;
    verdict_ = v;
    questionTime_ += kRestartOffset;
    return questionTime_;
}

bool LevelPhase::ReachRunner() {
    if (!runnerArmed_) return false;
    verdict_.right = false;
    return true;
}

bool LevelPhase::EndRun() {
    const bool resumed = resumedRun_;
    resumedRun_ = false;
    return resumed;
}

LevelPhase::Payout LevelPhase::LevelEnd(int level, bool memoryRun, bool desktop) const {
    Payout pay;
    if (memoryRun) return pay;
    // The last level pays nothing: its ending was chosen by the score the player had, and the
    // reveal has shown it; a pay-out now would make the stored score speak of another ending.
    if (!verdict_.right || level == 0 || level == 2 || level == story::kLastLevel) {
        pay.interstitial = true;
        return pay;
    }
    if (verdict_.best) {
        pay.hearts = desktop ? Random::Range(story::kBestPayDesktopMin, story::kBestPayDesktopMax + 1)
                             : Random::Range(story::kBestPayMin, story::kBestPayMax + 1);
    } else {
        pay.hearts = Random::Range(story::kRightPayMin, story::kRightPayMax + 1);
        pay.interstitial = true;
    }
    return pay;
}

}  // namespace kemora
