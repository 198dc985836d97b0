// SDL audio output. The callback hands SDL's buffer to the mixer; the mixer's mutex is the hand-off
// between this thread and the main thread.
#include "engine/audio/SdlAudioDevice.h"

#include <SDL.h>

#include "engine/core/Log.h"

namespace kemora {

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(int sampleRate, int bufferFrames) {
    return OpenWith(sampleRate, bufferFrames, nullptr);
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::OpenTakingOver(AudioDevice& from, int bufferFrames) {
    return OpenWith(from.sampleRate(), bufferFrames, &from);
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::OpenWith(int sampleRate, int bufferFrames,
                                                         AudioDevice* from) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("AUDIO: SDL audio init failed: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(sampleRate));
    SDL_AudioSpec want{}, have{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = Uint16(bufferFrames);
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = device.get();
    // No allowed changes: SDL converts to the hardware format, so the mixer always sees its own.
    device->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device->device_ == 0) {
        Log::Warning(std::string("AUDIO: cannot open an audio device: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The device starts paused: the mixer can change hands before the callback first runs.
    if (from) device->mixer_ = from->TakeMixer();
    SDL_PauseAudioDevice(device->device_, 0);
    Log::Info("AUDIO: device open, " + std::to_string(sampleRate) + " Hz stereo");
    return device;
}

void SdlAudioDevice::SetPaused(bool paused) {
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

SdlAudioDevice::~SdlAudioDevice() {
    if (device_) {
        SDL_CloseAudioDevice(device_);  // waits for the callback to return
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioDevice::Callback(void* self, unsigned char* stream, int bytes) {
    auto* device = static_cast<SdlAudioDevice*>(self);
    device->mixer_->Mix(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)));
}

void SdlAudioDevice::Update(double) { mixer_->Collect(); }

}  // namespace kemora
