/*
 * Forks a saver, kills it after a seeded random delay and reloads its file in the parent, round
 * after round on the same store.
 */
#include "tests/support/KillTest.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

namespace kemora {

void ExpectSavesSurviveKills(int rounds, const std::function<void()>& saveForever,
                             const std::function<int()>& loadGeneration, unsigned seed, KillWindow window) {
    std::mt19937 rng(seed);
    int lastSeen = -1;
    for (int round = 0; round < rounds; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            saveForever();
            _exit(0);
        }
        usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(window.minMicros, window.maxMicros)(rng)));
        kill(pid, SIGKILL);
        // Waits until the child is gone, so nothing still writes while the parent loads.
        waitpid(pid, nullptr, 0);
        SCOPED_TRACE("round " + std::to_string(round));
        int n = loadGeneration();
        // A failed ASSERT inside the callback leaves only the callback, so the loop must stop
        // here.
        if (::testing::Test::HasFatalFailure()) return;
        if (n < 0) continue;  // killed before the very first save
        // Equal is fine: a saver killed before finishing a save leaves the previous generation.
        EXPECT_GE(n, lastSeen);
        lastSeen = n;
    }
    EXPECT_GT(lastSeen, 0) << "the saver never finished a save";
}

}  // namespace kemora
