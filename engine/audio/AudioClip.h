// A decoded sound: samples (1 or 2 channels, interleaved) at the mixer's sample rate.
// Load() reads WAV (plain PCM of 8, 16, 24 or 32 bits, or 32-bit float) and OGG Vorbis
// (libvorbisfile) and converts to the rate asked for, chunk by chunk through an SDL audio
// stream, so the mixer never converts rates while playing. Decoded files are kept as 16-bit
// samples (the sound files are 16-bit: half the memory of float, and the mixer reads them as
// s / 32768), written straight into the clip's one buffer; clips made from float samples keep them.
// What a clip takes as played (channels x rate x length, at most two channels at the mixer's
// rate) is worked out from the file's header before anything is decoded. An OGG Vorbis file that
// would take more than kStreamAboveBytes (long music) is not decoded at all: the clip keeps only
// where its file is, and each voice playing it reads and decodes it a chunk at a time
// (VorbisStream) into a window of kStreamWindowFrames frames. A WAV above kMaxClipBytes is
// refused with a line that says so (WAV is not streamed).
// The clip's name is the file's base name ("GERL_TALK" for content/sounds/GERL_TALK.wav).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioStream.h"

namespace kemora {

class AudioClip {
public:
    // The most one clip may take as played: 32 MiB, about 174 s of stereo at 48 kHz.
    static constexpr std::uint64_t kMaxClipBytes = 32u << 20;
    // OGG Vorbis longer than this as played is streamed: 4 MiB, about 22 s of stereo at 48 kHz.
    // Effects and short stings stay decoded.
    static constexpr std::uint64_t kStreamAboveBytes = 4u << 20;
    // The decoded frames a streaming voice holds at once (at the file's rate, at most two
    // channels of float): 16384 frames, 128 KiB, whatever the track's length.
    static constexpr std::size_t kStreamWindowFrames = 16384;

    // nullptr, with a log line, when the file is missing or cannot be decoded.
    static std::shared_ptr<AudioClip> Load(const std::string& path, int sampleRate);
    // Decodes a whole file held in memory. The file is checked before any decoder sees it
    // (size, WAV chunks inside the file, plain PCM or float, 1 to 8 channels, 8 to 192 kHz,
    // at most 10 minutes, at most kMaxClipBytes as played at `sampleRate`); nullptr and `why`
    // when it is refused or holds no samples.
    // A long OGG Vorbis file gives a streamed clip that plays from a copy of `bytes` (Load gives
    // one that reads its file as it plays); its first chunk is decoded here to check it.
    static std::shared_ptr<AudioClip> Decode(const std::string& name, const std::string& bytes, int sampleRate,
                                             std::string& why);
    static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<float> interleaved,
                                                  int channels, int sampleRate);
    // A clip whose samples are still being decoded on another thread (a long clip loaded at
    // start-up off the main thread). It can be handed to players at once: the mixer keeps its
    // voices silent, and frames() reads 0, until Fill publishes the samples.
    static std::shared_ptr<AudioClip> Pending(std::string name, int sampleRate);
    // Moves a decoded clip's samples into a pending one (once; the decoding thread calls it).
    void Fill(AudioClip&& decoded);
    bool ready() const { return ready_.load(std::memory_order_acquire); }

    const std::string& name() const { return name_; }
    int channels() const { return ready() ? channels_ : 0; }
    // The mixer's rate for a decoded clip; the file's own rate for a streamed one.
    int sampleRate() const { return sampleRate_; }
    size_t frames() const {
        if (!ready() || channels_ <= 0) return 0;
        return streamed() ? size_t(streamFrames_) : (samples_.size() + pcm_.size()) / size_t(channels_);
    }
    // Played from its file a chunk at a time; data() and pcm16() are nullptr and sample() 0.
    bool streamed() const { return streamFrames_ > 0; }
    // A new reader of a streamed clip from its first frame (one per playing voice); nullptr and
    // `why` when the file can no longer be opened or is not the file the clip was made from.
    std::unique_ptr<VorbisStream> OpenStream(std::string& why) const;
    double length() const { return sampleRate_ > 0 ? double(frames()) / sampleRate_ : 0.0; }
    // The samples of a clip made from floats (nullptr for a decoded file's 16-bit samples).
    const float* data() const { return ready() && !samples_.empty() ? samples_.data() : nullptr; }
    // The 16-bit samples of a decoded file (nullptr for a clip made from floats).
    const std::int16_t* pcm16() const { return ready() && !pcm_.empty() ? pcm_.data() : nullptr; }
    // Interleaved sample i (frame * channels + channel) in [-1, 1], whichever way it is kept.
    float sample(size_t i) const {
        if (!ready() || streamed()) return 0.0f;
        return pcm_.empty() ? samples_[i] : float(pcm_[i]) * (1.0f / 32768.0f);
    }

private:
    AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate)
        : name_(std::move(name)), samples_(std::move(samples)), channels_(channels),
          sampleRate_(sampleRate) {}

    std::string name_;
    std::vector<float> samples_;
    std::vector<std::int16_t> pcm_;
    int channels_;
    int sampleRate_;
    std::atomic<bool> ready_{true};
    // A streamed clip: its length in frames at the file's rate, and where it is read from (a
    // content file, or bytes held in memory).
    std::uint64_t streamFrames_ = 0;
    int fileChannels_ = 0;
    std::string streamRoot_, streamPath_;
    std::shared_ptr<const std::string> streamBytes_;
};

}  // namespace kemora
