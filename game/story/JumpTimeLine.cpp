// The heart-score jump of the last level.
#include "game/story/JumpTimeLine.h"

#include "engine/timeline/PlayableDirector.h"
#include "game/story/GameManager.h"
#include "game/story/StoryConstants.h"

namespace kemora {

// Moves the director to timeTojump when the heart score lies in the bad range or reaches the best,
// and for other scores only while playback is before 30.
void JumpTimeLine::OnEnable() {
    PlayableDirector* d = director.get();
    if (!d) return;
    int h = GameManager::instance ? GameManager::instance->headSum : 0;
    if ((h >= story::kBadEnding && h < story::kGoodEnding) || h >= story::kBestEnding) d->SetTime(timeTojump);
    if (d->time() < 30) d->SetTime(timeTojump);
}

}  // namespace kemora
