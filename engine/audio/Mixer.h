// Mixes playing voices into interleaved stereo float. The main thread starts and stops voices; the
// audio device's thread calls Mix(). Every public method is safe from either thread (one mutex,
// held briefly; Mix never allocates).
//
//   VoiceId v = mixer.Play(clip, {.volume = 0.8f, .pitch = 1.2f});   // one-shots layer
//   VoiceId music = mixer.Play(loop, {.loop = true});
//   mixer.Stop(v); mixer.StopAll(); mixer.IsPlaying(music);
//
// Pitch resamples (pitch 2 plays an octave up in half the time). Voice ids are never reused;
// 0 means none. When all voices are busy the oldest one makes way. A streamed clip (long music)
// gets its own reader per voice, opened by Play; Mix decodes its next chunk into the voice's
// window when the window runs out (Vorbis keeps its buffers once the first pages are read).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace kemora {

using VoiceId = std::uint32_t;

// The mixer's volume groups: every voice sounds through one, and each group has its own gain
// (the player's music, effects and voices settings).
enum AudioBus : int { kBusEffects = 0, kBusMusic = 1, kBusVoices = 2, kBusCount = 3 };

struct PlayOptions {
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    float pan = 0.0f;  // -1 left .. 1 right
    int bus = kBusEffects;
};

class Mixer {
public:
    static constexpr size_t kMaxVoices = 128;
    using PlayListener = std::function<void(const AudioClip&, const PlayOptions&)>;

    explicit Mixer(int sampleRate);

    // Starts clip; returns 0 (and plays nothing) for a missing clip or a pitch <= 0.
    VoiceId Play(std::shared_ptr<const AudioClip> clip, const PlayOptions& options = {});
    void Stop(VoiceId id);
    void StopAll();
    bool IsPlaying(VoiceId id) const;
    // What a voice sounds at now: its volume times its group's gain and the master volume
    // (0 for a voice that is not playing).
    float GainOf(VoiceId id) const;
    void SetVolume(VoiceId id, float volume);
    void SetPitch(VoiceId id, float pitch);
    void SetMasterVolume(float volume);
    float masterVolume() const;
    // A group's gain, 0..1, applied at once to what already sounds in it.
    void SetBusVolume(int bus, float volume);
    float busVolume(int bus) const;
    int activeVoices() const;
    int sampleRate() const { return sampleRate_; }

    // Adds `frames` stereo frames of every voice into out (out is overwritten, not accumulated).
    void Mix(float* out, int frames);
    // Drops finished voices (releases their clips) on the calling thread; devices call it per frame.
    void Collect();
    // Called on the main thread for every Play (the null device records plays with it).
    void SetPlayListener(PlayListener listener);

private:
    struct Stream {
        std::unique_ptr<VorbisStream> reader;
        std::vector<float> window;  // decoded frames [start, start + count), reserved once at Play
        std::uint64_t start = 0, count = 0;  // in frames since the voice started (loops go on counting)
        bool ended = false;                 // the reader has nothing more to give
    };
    struct Voice {
        VoiceId id = 0;
        std::shared_ptr<const AudioClip> clip;
        double position = 0;  // in clip frames (a streamed voice: frames since it started)
        PlayOptions options;
        bool done = false;
        std::unique_ptr<Stream> stream;
    };
    void CollectLocked();
    // Makes frame `frame` and the one after it readable in a streamed voice's window, dropping
    // what lies before it; false when the stream has ended before `frame`.
    static bool FillWindow(Voice& v, std::uint64_t frame);
    static void MixStreamed(Voice& v, float* out, int frames, double step, float gl, float gr);

    mutable std::mutex mutex_;
    int sampleRate_;
    std::vector<Voice> voices_;
    VoiceId nextId_ = 1;
    float master_ = 1.0f;
    float bus_[kBusCount] = {1.0f, 1.0f, 1.0f};
    PlayListener listener_;
};

}  // namespace kemora
