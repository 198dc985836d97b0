// Current audio device and the clip library over content/sounds.
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <unordered_map>
#include <vector>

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
#ifndef __EMSCRIPTEN__
    struct Worker {
        std::shared_ptr<std::atomic<bool>> done;
        std::jthread thread;
    };
    std::vector<Worker> workers;  // preloads; finished ones are joined at the next, the rest when the library goes
    ~Library() { workers.clear(); }
#endif
};

// The file of a content/sounds clip by base name, or "" (names never reach outside the folder).
std::string SoundFile(const std::string& name) {
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) return {};
    for (const char* ext : {".wav", ".ogg"}) {
        std::string path = ContentDir::File("sounds/" + name + ext);
        if (std::filesystem::exists(path)) return path;
    }
    return {};
}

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

#ifdef __EMSCRIPTEN__
// The browser build runs without threads: the clip is decoded when it is first asked for.
void AudioSystem::Preload(const std::string&) {}
#else
void AudioSystem::Preload(const std::string& name) {
    Library& lib = Clips();
    int rate = device().sampleRate();
    if (lib.sampleRate != rate) {
        lib.clips.clear();
        lib.sampleRate = rate;
    }
    if (lib.clips.count(name)) return;
    const std::string path = SoundFile(name);
    if (path.empty()) return;  // Clip(name) will say so
    std::erase_if(lib.workers, [](const Library::Worker& w) { return w.done->load(); });
    auto pending = AudioClip::Pending(name, rate);
    lib.clips.emplace(name, pending);
    auto done = std::make_shared<std::atomic<bool>>(false);
    lib.workers.push_back({done, std::jthread([pending, path, rate, done] {
                               if (auto decoded = AudioClip::Load(path, rate)) pending->Fill(std::move(*decoded));
                               done->store(true);
                           })});
}
#endif

void AudioSystem::Release(const std::string& name) { Clips().clips.erase(name); }

void AudioSystem::ClearClips() {
    Library& lib = Clips();
#ifndef __EMSCRIPTEN__
    lib.workers.clear();  // joins
#endif
    lib.clips.clear();
}

}  // namespace kemora
