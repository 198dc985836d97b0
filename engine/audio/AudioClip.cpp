// WAV and OGG Vorbis decoding to float at the mixer rate.
#include "engine/audio/AudioClip.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/ContentFile.h"
#include "engine/core/Log.h"

namespace kemora {
namespace {

// Converts raw samples in `format` to float at `toRate`, keeping mono/stereo (more channels are
// folded to stereo). False when SDL cannot convert.
bool Convert(const std::uint8_t* data, size_t bytes, SDL_AudioFormat format, int channels, int rate,
             int toRate, std::vector<float>& out, int& outChannels) {
    outChannels = channels >= 2 ? 2 : 1;
    if (!data || bytes == 0) return false;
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
    if (out.empty()) return false;  // less than one sample: nothing to play
    std::memcpy(out.data(), buffer.data(), out.size() * sizeof(float));
    return true;
}

// Bounds a sound file must keep before any decoder sees it.
constexpr size_t kMaxSoundBytes = 64u << 20;
constexpr int kMinRate = 8000, kMaxRate = 192000, kMaxChannels = 8;
constexpr double kMaxSeconds = 600;

uint32_t Le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

bool CheckRateAndChannels(int channels, long rate, std::string& why) {
    if (channels < 1 || channels > kMaxChannels) {
        why = "has " + std::to_string(channels) + " channels (1 to 8 allowed)";
        return false;
    }
    if (rate < kMinRate || rate > kMaxRate) {
        why = "has a sample rate of " + std::to_string(rate) + " (8000 to 192000 allowed)";
        return false;
    }
    return true;
}

// A plain PCM or float WAV whose chunks lie inside the file: format, channels, rate and
// length within bounds.
bool CheckWav(const std::string& b, std::string& why) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        why = "is neither a WAV nor an OGG Vorbis file";
        return false;
    }
    bool haveFmt = false;
    int channels = 0, bits = 0;
    long rate = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size = Le32(b, at + 4);
        if (size > b.size() - at - 8) {
            why = "has a chunk running past the end of the file";
            return false;
        }
        if (b.compare(at, 4, "fmt ") == 0) {
            if (size < 16) {
                why = "has a short format chunk";
                return false;
            }
            uint16_t format = Le16(b, at + 8);
            channels = Le16(b, at + 10);
            rate = long(Le32(b, at + 12));
            bits = Le16(b, at + 22);
            if (format != 1 && format != 3 && format != 0xFFFE) {
                why = "is not plain PCM or float (format " + std::to_string(format) + ")";
                return false;
            }
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
                why = "has " + std::to_string(bits) + "-bit samples";
                return false;
            }
            if (!CheckRateAndChannels(channels, rate, why)) return false;
            haveFmt = true;
        } else if (b.compare(at, 4, "data") == 0) {
            if (!haveFmt) {
                why = "has its samples before its format";
                return false;
            }
            double seconds = double(size) / (double(channels) * (bits / 8) * double(rate));
            if (size < uint32_t(channels) * uint32_t(bits / 8)) {
                why = "holds no samples";
                return false;
            }
            if (seconds > kMaxSeconds) {
                why = "is longer than 10 minutes";
                return false;
            }
            return true;
        }
        at += 8 + size + (size & 1);
    }
    why = "has no samples";
    return false;
}

struct MemoryOgg {
    const std::string* bytes;
    size_t at = 0;
};

size_t OggRead(void* ptr, size_t size, size_t count, void* src) {
    auto* m = static_cast<MemoryOgg*>(src);
    size_t want = size * count, left = m->bytes->size() - m->at;
    size_t n = want < left ? want : left;
    if (n) std::memcpy(ptr, m->bytes->data() + m->at, n);
    m->at += n;
    return size ? n / size : 0;
}
int OggSeek(void* src, ogg_int64_t offset, int whence) {
    auto* m = static_cast<MemoryOgg*>(src);
    long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (long long)m->at : (long long)m->bytes->size();
    long long to = base + offset;
    if (to < 0 || to > (long long)m->bytes->size()) return -1;
    m->at = size_t(to);
    return 0;
}
long OggTell(void* src) { return long(static_cast<MemoryOgg*>(src)->at); }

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

void AudioClip::Fill(AudioClip&& decoded) {
    if (ready()) return;
    samples_ = std::move(decoded.samples_);
    pcm_ = std::move(decoded.pcm_);
    channels_ = decoded.channels_;
    ready_.store(true, std::memory_order_release);
}

std::shared_ptr<AudioClip> AudioClip::Decode(const std::string& name, const std::string& bytes, int sampleRate,
                                             std::string& why) {
    std::vector<float> samples;
    int channels = 0;
    if (bytes.size() > kMaxSoundBytes) {
        why = "is larger than 64 MB";
        return nullptr;
    }
    if (bytes.size() >= 4 && bytes.compare(0, 4, "OggS") == 0) {
        MemoryOgg mem{&bytes};
        ov_callbacks cb{OggRead, OggSeek, nullptr, OggTell};
        OggVorbis_File vf;
        if (ov_open_callbacks(&mem, &vf, nullptr, 0, cb) != 0) {
            why = "cannot be decoded as OGG Vorbis";
            return nullptr;
        }
        vorbis_info* info = ov_info(&vf, -1);
        ogg_int64_t total = ov_pcm_total(&vf, -1);
        if (!info || !CheckRateAndChannels(info->channels, info->rate, why)) {
            if (!info) why = "cannot be decoded as OGG Vorbis";
            ov_clear(&vf);
            return nullptr;
        }
        if (total > 0 && double(total) / double(info->rate) > kMaxSeconds) {
            why = "is longer than 10 minutes";
            ov_clear(&vf);
            return nullptr;
        }
        int srcChannels = info->channels, srcRate = int(info->rate);
        const size_t maxSamples = size_t(kMaxSeconds * srcRate) * size_t(srcChannels);
        std::vector<float> decoded;
        int section = 0;
        for (;;) {
            float** pcm = nullptr;
            long n = ov_read_float(&vf, &pcm, 4096, &section);
            if (n == OV_HOLE) continue;
            if (n <= 0) break;
            vorbis_info* now = ov_info(&vf, section);
            if (!now || now->channels != srcChannels) break;  // a chained stream changing shape ends here
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < srcChannels; ++c) decoded.push_back(pcm[c][i]);
            if (decoded.size() > maxSamples) break;
        }
        ov_clear(&vf);
        if (decoded.empty()) {
            why = "holds no samples";
            return nullptr;
        }
        if (!Convert(reinterpret_cast<const std::uint8_t*>(decoded.data()), decoded.size() * sizeof(float),
                     AUDIO_F32SYS, srcChannels, srcRate, sampleRate, samples, channels)) {
            why = std::string("cannot be converted: ") + SDL_GetError();
            return nullptr;
        }
    } else {
        if (!CheckWav(bytes, why)) return nullptr;
        SDL_AudioSpec spec;
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
        if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) {
            why = std::string("cannot be decoded: ") + SDL_GetError();
            return nullptr;
        }
        if (length == 0) {
            SDL_FreeWAV(buffer);
            why = "holds no samples";
            return nullptr;
        }
        bool ok = Convert(buffer, length, spec.format, spec.channels, spec.freq, sampleRate, samples, channels);
        SDL_FreeWAV(buffer);
        if (!ok) {
            why = std::string("cannot be converted: ") + SDL_GetError();
            return nullptr;
        }
    }
    if (samples.empty()) {
        why = "holds no samples";
        return nullptr;
    }
    auto clip = std::shared_ptr<AudioClip>(new AudioClip(name, {}, channels, sampleRate));
    clip->pcm_.resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        clip->pcm_[i] = std::int16_t(std::clamp(std::lrint(samples[i] * 32768.0f), -32768L, 32767L));
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path, int sampleRate) {
    std::string name = std::filesystem::path(path).stem().string();
    std::string bytes, why;
    if (!std::filesystem::exists(path)) {
        Log::Warning("AUDIO: no sound file " + path);
        return nullptr;
    }
    // A sound sits in a folder of the content folder ("sounds/"): no link may lead out of it.
    if (!ReadFileInside(FolderAbove(std::filesystem::path(path).parent_path().string()), path, bytes, why)) {
        Log::Warning("AUDIO: " + path + " " + why);
        return nullptr;
    }
    auto clip = Decode(name, bytes, sampleRate, why);
    if (!clip) Log::Warning("AUDIO: " + path + " " + why);
    return clip;
}

}  // namespace kemora
