// A decoded sound: float samples (1 or 2 channels, interleaved) at the mixer's sample rate.
// Load() reads WAV (SDL_LoadWAV, any PCM format SDL knows) and OGG Vorbis (libvorbisfile) and
// converts to the rate asked for with SDL_AudioCVT, so the mixer never converts while playing.
// The clip's name is the file's base name ("GERL_TALK" for content/sounds/GERL_TALK.wav).
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kemora {

class AudioClip {
public:
    // nullptr, with a log line, when the file is missing or cannot be decoded.
    static std::shared_ptr<AudioClip> Load(const std::string& path, int sampleRate);
    // Decodes a whole file held in memory. The file is checked before any decoder sees it
    // (size, WAV chunks inside the file, plain PCM or float, 1 to 8 channels, 8 to 192 kHz,
    // at most 10 minutes); nullptr and `why` when it is refused or holds no samples.
    static std::shared_ptr<AudioClip> Decode(const std::string& name, const std::string& bytes, int sampleRate,
                                             std::string& why);
    static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<float> interleaved,
                                                  int channels, int sampleRate);
    // A clip whose samples are still being decoded on another thread (a long clip loaded at
    // start-up off the main thread). It can be handed to players at once: the mixer keeps its
    // voices silent, and frames() reads 0, until Fill publishes the samples.
    static std::shared_ptr<AudioClip> Pending(std::string name, int sampleRate);
    // Publishes a decoded clip's samples into a pending one (once; the decoding thread calls it).
    void Fill(const AudioClip& decoded);
    bool ready() const { return ready_.load(std::memory_order_acquire); }

    const std::string& name() const { return name_; }
    int channels() const { return ready() ? channels_ : 0; }
    int sampleRate() const { return sampleRate_; }
    size_t frames() const { return ready() && channels_ > 0 ? samples_.size() / size_t(channels_) : 0; }
    double length() const { return sampleRate_ > 0 ? double(frames()) / sampleRate_ : 0.0; }
    const float* data() const { return ready() ? samples_.data() : nullptr; }

private:
    AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate)
        : name_(std::move(name)), samples_(std::move(samples)), channels_(channels),
          sampleRate_(sampleRate) {}

    std::string name_;
    std::vector<float> samples_;
    int channels_;
    int sampleRate_;
    std::atomic<bool> ready_{true};
};

}  // namespace kemora
