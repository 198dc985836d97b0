// Current audio device and the clip library over content/sounds.
#include "engine/audio/AudioSystem.h"

#include <filesystem>
#include <unordered_map>

#include "engine/audio/NullAudioDevice.h"
#include "engine/core/DataDir.h"
#include "engine/core/Log.h"

namespace kemora {
namespace {

AudioDevice* g_device = nullptr;

AudioDevice& FallbackDevice() {
    static NullAudioDevice device;
    return device;
}

struct Library {
    int sampleRate = 0;
    std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips;
};

Library& Clips() {
    static Library library;
    return library;
}

}  // namespace

void AudioSystem::SetDevice(AudioDevice* device) { g_device = device; }

AudioDevice& AudioSystem::device() { return g_device ? *g_device : FallbackDevice(); }

std::shared_ptr<AudioClip> AudioSystem::Clip(const std::string& name) {
    Library& lib = Clips();
    int rate = device().sampleRate();
    if (lib.sampleRate != rate) {  // clips are stored at the mixer's rate
        lib.clips.clear();
        lib.sampleRate = rate;
    }
    if (auto it = lib.clips.find(name); it != lib.clips.end()) return it->second;
    std::shared_ptr<AudioClip> clip;
    if (name.find('/') == std::string::npos && name.find("..") == std::string::npos) {
        for (const char* ext : {".wav", ".ogg"}) {
            std::string path = ContentDir::File("sounds/" + name + ext);
            if (std::filesystem::exists(path)) {
                clip = AudioClip::Load(path, rate);
                if (clip) break;
            }
        }
    }
    if (!clip) {
        Log::Warning("AUDIO: no sound named " + name + " in content/sounds");
        return nullptr;
    }
    lib.clips.emplace(name, clip);
    return clip;
}

void AudioSystem::ClearClips() { Clips().clips.clear(); }

}  // namespace kemora
