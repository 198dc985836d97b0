// A real sound manager for tests: the shipped effect clips on a pool of players, played on the
// recording null audio device, so a test can read which named sounds were played and when.
#pragma once
#include <string>
#include <vector>

#include "engine/audio/NullAudioDevice.h"

namespace kemora {

class World;

class SoundRig {
public:
    // Creates the manager's object in the world; its pool is made on the world's first frame.
    explicit SoundRig(World& world);
    ~SoundRig();

    // Clip names in play order.
    std::vector<std::string> Played() const;
    int Count(const std::string& name) const;
    void Clear() { device_.ClearPlays(); }

private:
    NullAudioDevice device_;
};

}  // namespace kemora
