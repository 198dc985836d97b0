// The process's audio output and its clip library. The app sets the device it opened (SDL on a
// desktop, the recording null device headless); AudioSource components play on its mixer.
// Clips of content/sounds are loaded once, at the device's sample rate, and found by base name;
// a long clip its user lets go of while it is silent (the menu music during a level) is released
// and decoded again when it is wanted.
#pragma once
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"

namespace kemora {

class AudioSystem {
public:
    // The device stays owned by the caller; nullptr goes back to the built-in null device.
    static void SetDevice(AudioDevice* device);
    // The current device: the one set, or a process-wide null device when none was set.
    static AudioDevice& device();
    static Mixer& mixer() { return device().mixer(); }

    // A clip of content/sounds by base name ("GERL_TALK" for GERL_TALK.wav or .ogg), loaded on
    // first use and kept. nullptr (with a warning) when no such file decodes.
    static std::shared_ptr<AudioClip> Clip(const std::string& name);
    // Starts decoding a clip on a worker thread at the current device's rate, so a long clip
    // (the menu music) is not converted on the start-up path. Clip(name) then returns at once
    // a clip that sounds as soon as its samples are in. Does nothing when the clip is loaded.
    static void Preload(const std::string& name);
    // The library forgets the clip: its samples go once the last player holding it lets go, and
    // the next Clip or Preload of the name decodes the file again.
    static void Release(const std::string& name);
    // Drops the library (the next Clip reloads from disk).
    static void ClearClips();
};

}  // namespace kemora
