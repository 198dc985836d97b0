// Plays the mixer through the default SDL audio output (stereo float; SDL converts when the
// hardware wants another format). The SDL callback runs on SDL's audio thread and calls Mix().
#pragma once
#include <memory>

#include "engine/audio/AudioDevice.h"

namespace kemora {

class SdlAudioDevice final : public AudioDevice {
public:
    // nullptr, with a log line, when there is no audio output.
    static std::unique_ptr<SdlAudioDevice> Open(int sampleRate = 44100, int bufferFrames = 1024);
    // Opens a device at the rate of `from`'s mixer and, once it is open, takes that mixer over
    // so what already sounds goes on. `from` keeps its mixer when no device opens.
    static std::unique_ptr<SdlAudioDevice> OpenTakingOver(AudioDevice& from, int bufferFrames = 1024);
    ~SdlAudioDevice() override;

    void Update(double dt) override;
    bool IsNull() const override { return false; }
    // Pauses or resumes this device's output (silence while paused; the mixer keeps its state).
    void SetPaused(bool paused);

private:
    explicit SdlAudioDevice(int sampleRate) : AudioDevice(sampleRate) {}
    static std::unique_ptr<SdlAudioDevice> OpenWith(int sampleRate, int bufferFrames,
                                                    AudioDevice* from);
    static void Callback(void* self, unsigned char* stream, int bytes);

    unsigned device_ = 0;
};

}  // namespace kemora
