// Headless audio: no sound, but voices advance by the frame time exactly as a device would play
// them, and every play is recorded (clip name, volume, pitch, loop, time) for tests to read.
#pragma once
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace kemora {

struct PlayRecord {
    std::string clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    double time = 0;  // device time of the play, seconds
};

class NullAudioDevice final : public AudioDevice {
public:
    explicit NullAudioDevice(int sampleRate = 44100);

    // Mixes dt seconds of audio into a scratch buffer (nothing is heard).
    void Update(double dt) override;
    bool IsNull() const override { return true; }

    const std::vector<PlayRecord>& plays() const { return plays_; }
    void ClearPlays() { plays_.clear(); }
    double time() const { return time_; }
    // Peak absolute sample of the last Update (0 when silent); lets tests hear without a speaker.
    float lastPeak() const { return peak_; }

private:
    std::vector<PlayRecord> plays_;
    std::vector<float> scratch_;
    double time_ = 0;
    double carry_ = 0;  // fractional frames left over from earlier updates
    float peak_ = 0;
};

}  // namespace kemora
