// Voice mixing with linear-interpolated resampling for pitch, equal-power pan, and a soft clip so
// many layered one-shots do not wrap around.
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"

namespace kemora {

// Keeps the playing voices in one vector under mutex_ and mixes them into a stereo buffer. Play
// appends a voice, the setters change its fields by id, and Stop or the end of the sound only
// flags it done. Erasing is left to Play and Collect, so Mix does not release clips. Mix reads
// decoded clips directly and hands streamed ones to MixStreamed, which asks FillWindow for each
// frame. Reserving kMaxVoices up front means adding a voice never reallocates.
Mixer::Mixer(int sampleRate) : sampleRate_(sampleRate) { voices_.reserve(kMaxVoices); }

VoiceId Mixer::Play(std::shared_ptr<const AudioClip> clip, const PlayOptions& options) {
    if (!clip || (clip->ready() && clip->frames() == 0)) {
        Log::Warning("AUDIO: Play without a clip (or an empty one); nothing plays");
        return 0;
    }
    // Written as a negation so that NaN is refused too; a step of zero would never reach the end
    // of the clip.
    if (!(options.pitch > 0.0f)) {
        Log::Warning("AUDIO: pitch must be above 0 to play " + clip->name());
        return 0;
    }
    // The reader is opened before the lock is taken, so slow file work does not hold up Mix.
    std::unique_ptr<Stream> stream;
    if (clip->ready() && clip->streamed()) {
        std::string why;
        stream = std::make_unique<Stream>();
        stream->reader = clip->OpenStream(why);
        if (!stream->reader) {
            Log::Warning("AUDIO: " + clip->name() + " cannot be streamed: " + why);
            return 0;
        }
        // Sized here for interleaved samples (frames times channels), because Mix must not
        // allocate.
        stream->window.resize(AudioClip::kStreamWindowFrames * std::size_t(clip->channels()));
    }
    PlayListener listener;
    VoiceId id;
    {
        std::lock_guard lock(mutex_);
        // Finished voices go first, so that a sounding one is evicted only when all kMaxVoices are
        // really in use.
        CollectLocked();
        if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());  // oldest makes way
        id = nextId_++;
        voices_.push_back({id, clip, 0.0, options, false, std::move(stream)});
        listener = listener_;
    }
    // Runs on a copy after the lock is released: the mutex is not recursive, so a listener calling
    // back into the mixer would otherwise deadlock.
    if (listener) listener(*clip, options);
    return id;
}

void Mixer::Stop(VoiceId id) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.id == id) v.done = true;
}

void Mixer::StopAll() {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) v.done = true;
}

// A voice whose clip is still decoding counts as playing; Mix skips it without moving its
// position, so it later starts from its first frame.
bool Mixer::IsPlaying(VoiceId id) const {
    std::lock_guard lock(mutex_);
    for (const Voice& v : voices_)
        if (v.id == id) return !v.done;
    return false;
}

// Pan and the limiter are left out: volume 0.5 on a bus at 0.5 with master 0.8 gives 0.2.
float Mixer::GainOf(VoiceId id) const {
    std::lock_guard lock(mutex_);
    for (const Voice& v : voices_)
        if (v.id == id && !v.done) {
            const int bus = v.options.bus >= 0 && v.options.bus < kBusCount ? v.options.bus : kBusEffects;
            return v.options.volume * bus_[bus] * master_;
        }
    return 0.0f;
}

void Mixer::SetVolume(VoiceId id, float volume) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.id == id) v.options.volume = std::max(0.0f, volume);
}

// A pitch of zero or below, or NaN, leaves the old one in force. The position is kept, so a change
// bends the sound from the next Mix on.
void Mixer::SetPitch(VoiceId id, float pitch) {
    if (!(pitch > 0.0f)) return;
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.id == id) v.options.pitch = pitch;
}

void Mixer::SetMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    master_ = std::clamp(volume, 0.0f, 1.0f);
}

float Mixer::masterVolume() const {
    std::lock_guard lock(mutex_);
    return master_;
}

int Mixer::activeVoices() const {
    std::lock_guard lock(mutex_);
    return int(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.done; }));
}

void Mixer::SetPlayListener(PlayListener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void Mixer::Collect() {
    std::lock_guard lock(mutex_);
    CollectLocked();
}

// The caller must hold mutex_. Erasing keeps the order of the rest, which Play relies on to find
// the oldest voice at the front.
void Mixer::CollectLocked() {
    std::erase_if(voices_, [](const Voice& v) { return v.done; });
}

void Mixer::Mix(float* out, int frames) {
    std::memset(out, 0, size_t(frames) * 2 * sizeof(float));
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.done || !v.clip->ready()) continue;  // still decoding: silent until it is
        const AudioClip& clip = *v.clip;
        const float* data = clip.data();
        const std::int16_t* pcm = clip.pcm16();
        const double length = double(clip.frames());
        const int ch = clip.channels();
        // Clips are stored at the mixer rate; a clip at another rate still plays at its own speed.
        const double step = double(v.options.pitch) * double(clip.sampleRate()) / double(sampleRate_);
        const float pan = std::clamp(v.options.pan, -1.0f, 1.0f);
        // Maps pan -1..1 to 0..pi/2. At the centre both cosine and sine are 0.707, and the factor
        // 1.414 brings each side back to 1; hard left gives 1.414 and 0.
        const float angle = (pan + 1.0f) * 0.25f * 3.14159265f;
        const int bus = v.options.bus >= 0 && v.options.bus < kBusCount ? v.options.bus : kBusEffects;
        const float gain = v.options.volume * master_ * bus_[bus];
        const float gl = gain * std::cos(angle) * 1.41421356f, gr = gain * std::sin(angle) * 1.41421356f;
        if (v.stream) {
            MixStreamed(v, out, frames, step, gl, gr);
            continue;
        }
        for (int i = 0; i < frames; ++i) {
            if (v.position >= length) {
                if (!v.options.loop) {
                    v.done = true;
                    break;
                }
                // Keeps the overshoot so that loops stay in time: position 1000.5 in a 1000-frame
                // clip becomes 0.5.
                v.position = std::fmod(v.position, length);
            }
            auto i0 = size_t(v.position);
            // The last frame blends into frame 0 when looping and into itself otherwise: at 9.25
            // in a 10-frame clip, i0 is 9 and i1 is 0 or 9.
            size_t i1 = i0 + 1 < clip.frames() ? i0 + 1 : (v.options.loop ? 0 : i0);
            float t = float(v.position - double(i0));
            // A clip without float data is read from its 16-bit samples, scaled to -1..1.
            auto at = [&](size_t k) { return data ? data[k] : float(pcm[k]) * (1.0f / 32768.0f); };
            float l = at(i0 * size_t(ch)) * (1 - t) + at(i1 * size_t(ch)) * t;
            float r = ch == 2 ? at(i0 * 2 + 1) * (1 - t) + at(i1 * 2 + 1) * t : l;
            out[i * 2] += l * gl;
            out[i * 2 + 1] += r * gr;
            v.position += step;
        }
    }
    // Gentle limiter: linear below 0.8, smooth approach to 1 above.
    for (int i = 0; i < frames * 2; ++i) {
        // The curve leaves 0.8 with slope 1, so there is no kink: a sample of 1.0 comes out near
        // 0.952, and -1.0 near -0.952.
        float s = out[i];
        float a = std::abs(s);
        if (a > 0.8f) out[i] = std::copysign(0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f), s);
    }
}

// Frames are counted from the start of the voice and must not go backwards, since what lies before
// `frame` is dropped.
bool Mixer::FillWindow(Voice& v, std::uint64_t frame) {
    Stream& s = *v.stream;
    const auto ch = std::size_t(v.clip->channels());
    const std::uint64_t capacity = AudioClip::kStreamWindowFrames;
    bool rewound = false;  // one rewind in a row: a file that gives nothing after it ends the voice
    // Asks for one frame beyond `frame`: with frames 0 to 99 held, frame 99 already triggers a
    // refill.
    while (frame + 1 >= s.start + s.count && !s.ended) {
        // Keep from `frame` on (interpolation reads it and the next), drop what was played.
        const std::uint64_t end = s.start + s.count;
        // A high pitch can jump past the window. With 0 to 99 held and frame 250 wanted, keepFrom
        // is 100, nothing is kept, and the loop decodes on until 250 is reached.
        const std::uint64_t keepFrom = std::min(std::max(frame, s.start), end);
        const std::uint64_t kept = end - keepFrom;
        if (kept > 0 && keepFrom > s.start)
            std::memmove(s.window.data(), s.window.data() + std::size_t(keepFrom - s.start) * ch,
                         std::size_t(kept) * ch * sizeof(float));
        s.start = keepFrom;
        s.count = kept;
        while (s.count < capacity && !s.ended) {
            const long n = s.reader->Read(s.window.data() + std::size_t(s.count) * ch, long(capacity - s.count));
            if (n > 0) {
                // After a rewind the clip's opening frames land right behind its last ones, so
                // interpolation crosses the loop seam without special handling.
                s.count += std::uint64_t(n);
                rewound = false;
            } else if (n == 0 && v.options.loop && !rewound && s.reader->Rewind()) {
                rewound = true;
            } else {
                // Reached on damage, at the end without looping, when rewinding fails, or when a
                // rewind yields nothing. Frames already in the window still play out.
                s.ended = true;
            }
        }
    }
    return frame >= s.start && frame < s.start + s.count;
}

void Mixer::MixStreamed(Voice& v, float* out, int frames, double step, float gl, float gr) {
    Stream& s = *v.stream;
    const int ch = v.clip->channels();
    for (int i = 0; i < frames; ++i) {
        const auto i0 = std::uint64_t(v.position);
        // Must come before the pointers below are formed, as a refill moves the samples and
        // changes s.start.
        if (!FillWindow(v, i0)) {
            v.done = true;
            return;
        }
        // The next frame is missing only once the stream has ended; the last frame then blends
        // with itself.
        const std::uint64_t i1 = i0 + 1 < s.start + s.count ? i0 + 1 : i0;
        const float t = float(v.position - double(i0));
        const float* a = s.window.data() + std::size_t(i0 - s.start) * std::size_t(ch);
        const float* b = s.window.data() + std::size_t(i1 - s.start) * std::size_t(ch);
        const float l = a[0] * (1 - t) + b[0] * t;
        const float r = ch == 2 ? a[1] * (1 - t) + b[1] * t : l;
        out[i * 2] += l * gl;
        out[i * 2 + 1] += r * gr;
        v.position += step;
    }
}

void Mixer::SetBusVolume(int bus, float volume) {
    if (bus < 0 || bus >= kBusCount) return;
    std::lock_guard lock(mutex_);
    bus_[bus] = std::clamp(volume, 0.0f, 1.0f);
}

// An unknown bus reads as 0, although Mix plays a voice with such a bus through the effects group.
float Mixer::busVolume(int bus) const {
    if (bus < 0 || bus >= kBusCount) return 0.0f;
    std::lock_guard lock(mutex_);
    return bus_[bus];
}

}  // namespace kemora
