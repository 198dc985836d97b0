// The combined time scale and the world it was written to.
#include "game/story/TimeScaleOwner.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace kemora::timescale {

namespace {

struct Requests {
    const World* world = nullptr;  // the world the requests were made in
    float written = 1;             // what the owner last gave that world
    float runner = 1;
    bool paused = false;
};

Requests& State() {
    static Requests r;
    return r;
}

// The requests, fresh when they were made for another world or when the world's scale is no
// longer what the owner gave it (a new world starts at 1; a test may set its own).
Requests& Live() {
    Requests& r = State();
    const World* w = World::HasCurrent() ? &World::Current() : nullptr;
    if (r.world != w || !w || Time::timeScale() != r.written) r = Requests{w, w ? Time::timeScale() : 1.0f};
    return r;
}

float CombinedOf(const Requests& r) { return r.paused ? 0.0f : r.runner; }

void Apply(Requests& r) {
    r.written = CombinedOf(r);
    if (World::HasCurrent()) Time::SetTimeScale(r.written);
}

}  // namespace

void SetRunnerSpeed(float scale) {
    Requests& r = Live();
    r.runner = scale < 0 ? 0 : scale;
    Apply(r);
}

void SetPaused(bool paused) {
    Requests& r = Live();
    r.paused = paused;
    Apply(r);
}

void Reset() {
    Requests& r = Live();
    r.runner = 1;
    r.paused = false;
    Apply(r);
}

float Combined() { return CombinedOf(Live()); }

}  // namespace kemora::timescale
