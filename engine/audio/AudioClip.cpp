// WAV and OGG Vorbis decoding to float at the mixer rate.
#include "engine/audio/AudioClip.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"

namespace kemora {
namespace {

// Converts raw samples in `format` to float at `toRate`, keeping mono/stereo (more channels are
// folded to stereo). False when SDL cannot convert.
bool Convert(const std::uint8_t* data, size_t bytes, SDL_AudioFormat format, int channels, int rate,
             int toRate, std::vector<float>& out, int& outChannels) {
    outChannels = channels >= 2 ? 2 : 1;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, format, Uint8(channels), rate, AUDIO_F32SYS, Uint8(outChannels),
                          toRate) < 0)
        return false;
    cvt.len = int(bytes);
    std::vector<std::uint8_t> buffer(bytes * size_t(cvt.len_mult) + 16);
    std::memcpy(buffer.data(), data, bytes);
    cvt.buf = buffer.data();
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return false;
    size_t outBytes = cvt.needed ? size_t(cvt.len_cvt) : bytes;
    out.resize(outBytes / sizeof(float));
    std::memcpy(out.data(), buffer.data(), out.size() * sizeof(float));
    return true;
}

bool HasOggMagic(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    return in && std::memcmp(magic, "OggS", 4) == 0;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> interleaved,
                                                  int channels, int sampleRate) {
    if (channels < 1 || channels > 2 || sampleRate <= 0) {
        Log::Warning("AUDIO: clip " + name + " needs 1 or 2 channels and a positive rate");
        return nullptr;
    }
    return std::shared_ptr<AudioClip>(
        new AudioClip(std::move(name), std::move(interleaved), channels, sampleRate));
}

std::shared_ptr<AudioClip> AudioClip::Pending(std::string name, int sampleRate) {
    auto clip = std::shared_ptr<AudioClip>(new AudioClip(std::move(name), {}, 1, sampleRate));
    clip->ready_.store(false, std::memory_order_relaxed);
    return clip;
}

void AudioClip::Fill(const AudioClip& decoded) {
    if (ready()) return;
    samples_ = decoded.samples_;
    channels_ = decoded.channels_;
    ready_.store(true, std::memory_order_release);
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path, int sampleRate) {
    std::string name = std::filesystem::path(path).stem().string();
    std::vector<float> samples;
    int channels = 0;
    if (!std::filesystem::exists(path)) {
        Log::Warning("AUDIO: no sound file " + path);
        return nullptr;
    }
    if (HasOggMagic(path)) {
        OggVorbis_File vf;
        if (ov_fopen(path.c_str(), &vf) != 0) {
            Log::Warning("AUDIO: cannot decode OGG Vorbis " + path);
            return nullptr;
        }
        vorbis_info* info = ov_info(&vf, -1);
        int srcChannels = info->channels, srcRate = int(info->rate);
        std::vector<float> decoded;
        int section = 0;
        for (;;) {
            float** pcm = nullptr;
            long n = ov_read_float(&vf, &pcm, 4096, &section);
            if (n == OV_HOLE) continue;
            if (n <= 0) break;
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < srcChannels; ++c) decoded.push_back(pcm[c][i]);
        }
        ov_clear(&vf);
        if (!Convert(reinterpret_cast<const std::uint8_t*>(decoded.data()),
                     decoded.size() * sizeof(float), AUDIO_F32SYS, srcChannels, srcRate, sampleRate,
                     samples, channels)) {
            Log::Warning("AUDIO: cannot convert " + path + ": " + SDL_GetError());
            return nullptr;
        }
    } else {
        SDL_AudioSpec spec;
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        if (!SDL_LoadWAV(path.c_str(), &spec, &buffer, &length)) {
            Log::Warning("AUDIO: cannot decode " + path + ": " + SDL_GetError());
            return nullptr;
        }
        bool ok = Convert(buffer, length, spec.format, spec.channels, spec.freq, sampleRate, samples,
                          channels);
        SDL_FreeWAV(buffer);
        if (!ok) {
            Log::Warning("AUDIO: cannot convert " + path + ": " + SDL_GetError());
            return nullptr;
        }
    }
    return std::shared_ptr<AudioClip>(new AudioClip(name, std::move(samples), channels, sampleRate));
}

}  // namespace kemora
