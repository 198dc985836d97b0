// The store kill test, for any file the game saves atomically (preferences, seen lines,
// memories): a child process saves in a loop and is killed at random moments; after each kill
// the file must load and hold one whole generation, and generations never go back.
#pragma once
#include <functional>

namespace kemora {

// `saveForever` runs in the child (it loads the file, then saves generation after generation and
// never returns). `loadGeneration` runs in the test after each kill: it loads the file, checks
// with EXPECT/ASSERT that it is whole, and returns its generation (-1: nothing saved yet).
// Fails the test when the saver never got past its first generation.
// How long each saver runs before it is killed, in microseconds (drawn evenly between the two):
// savers that first build a scene need longer than the plain store loops.
struct KillWindow {
    int minMicros = 2000;
    int maxMicros = 30000;
};
void ExpectSavesSurviveKills(int rounds, const std::function<void()>& saveForever,
                             const std::function<int()>& loadGeneration, unsigned seed = 42,
                             KillWindow window = {});

}  // namespace kemora
