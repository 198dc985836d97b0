// The world's clock. Only World::Step moves it; everything else reads it.
#pragma once
#include <cstdint>

namespace kemora {

struct TimeState {
    double time = 0;                // scaled seconds since start
    double realtime = 0;            // unscaled seconds since start
    float deltaTime = 0;            // this frame's scaled step (0 while timeScale is 0)
    float unscaledDeltaTime = 0;    // this frame's real step
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;   // physics step, in scaled time
    float maximumDeltaTime = 0.1f;  // a stall never jumps the story by more than this
    uint64_t frameCount = 0;
};

// Read access for game code, as the engine's static time.
class Time {
public:
    static double time();
    static double realtimeSinceStartup();
    static float deltaTime();
    static float unscaledDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static float fixedDeltaTime();
    static uint64_t frameCount();
};

}  // namespace kemora
