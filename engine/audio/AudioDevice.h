// The audio output face: owns the Mixer and feeds it to a device. SdlAudioDevice plays through the
// SDL audio device; NullAudioDevice (headless runs, tests) advances voices by the frame time and
// records every play.
//
//   std::unique_ptr<AudioDevice> audio = SdlAudioDevice::Open();    // nullptr when no device
//   if (!audio) audio = std::make_unique<NullAudioDevice>();
//   audio->mixer().Play(clip);  ...  audio->Update(dt);             // once per frame
#pragma once
#include <memory>

#include "engine/audio/Mixer.h"

namespace kemora {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    Mixer& mixer() { return *mixer_; }
    int sampleRate() const { return mixer_->sampleRate(); }
    // Once per frame on the main thread with the frame's real (unscaled) time.
    virtual void Update(double dt) = 0;
    virtual bool IsNull() const = 0;

    // Hands the mixer, with every voice still sounding, to another device (see
    // SdlAudioDevice::Open). This device has no mixer afterwards and must not be updated.
    std::unique_ptr<Mixer> TakeMixer() {
        mixer_->SetPlayListener(nullptr);  // a listener may point back at this device
        return std::move(mixer_);
    }

protected:
    explicit AudioDevice(int sampleRate) : mixer_(std::make_unique<Mixer>(sampleRate)) {}
    std::unique_ptr<Mixer> mixer_;
};

}  // namespace kemora
