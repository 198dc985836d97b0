// The one writer of the world's time scale during play. Its clients ask for what they need
// and it combines the requests: while the pause panel is up the game stands still (0);
// otherwise it runs at the runner's pace (1 + its score's speed-up, or 1). Going home, from
// the pause panel or from the closing panel, drops every request (1). Asking again replaces
// only that client's own request, so continuing from a pause brings back the runner's pace.
#pragma once

namespace kemora::timescale {

// The runner's speed-up; 1 is none.
void SetRunnerSpeed(float scale);
// The pause panel is up (true) or closed.
void SetPaused(bool paused);
// Every request dropped: time runs at 1.
void Reset();
// The time scale the requests combine to.
float Combined();

}  // namespace kemora::timescale
