/*
 * Speech is synthesised with espeak-ng and played through the mixer. Speak queues a job, the
 * worker turns it into samples, and Poll plays the next finished utterance once the previous voice
 * has ended. mutex_ guards the queues both threads share, while a separate process-wide lock
 * surrounds espeak-ng itself. A generation counter, raised by Cancel and by the destructor, marks
 * older work as stale so that it is dropped at whatever stage it has reached.
 */
#include "engine/services/EspeakSpeech.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"

namespace kemora {

namespace {

// espeak-ng keeps one synthesiser per process: every call into it holds this lock.
std::mutex& EspeakLock() {
    static std::mutex m;
    return m;
}

// The sample rate espeak-ng gives, once it started (0 before, -1 when it could not).
int& EspeakRate() {
    static int rate = 0;
    return rate;
}

// Travels through espeak-ng as user data, so OnSamples finds its output and the cancel signal
// without globals. A null generation means the synthesis cannot be cancelled.
struct Collect {
    std::vector<std::int16_t>* samples;
    const std::atomic<unsigned>* generation;  // the synthesis stops when it moves on
    unsigned started;
};

// Runs during espeak_Synth for each chunk: 0 asks for more, 1 ends the synthesis. The final call
// brings no samples, hence the check on wav.
int OnSamples(short* wav, int count, espeak_EVENT* events) {
    auto* c = events ? static_cast<Collect*>(events->user_data) : nullptr;
    if (!c) return 0;
    if (c->generation && c->generation->load() != c->started) return 1;  // dropped: stop
    if (wav && count > 0) c->samples->insert(c->samples->end(), wav, wav + count);
    return 0;
}

// Starts espeak-ng once (lock held); false when it cannot.
bool StartLocked(std::string& why) {
    int& rate = EspeakRate();
    if (rate == 0) {
        // Synchronous output keeps espeak_Synth from returning before the text is done, and
        // DONT_EXIT keeps missing voice data from ending the process.
        rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        // Storing -1 makes a failed start final: later calls skip this block and only report why.
        if (rate <= 0) rate = -1;
        else espeak_SetSynthCallback(OnSamples);
    }
    if (rate < 0) why = "espeak-ng could not start (no voice data?)";
    return rate > 0;
}

// The caller holds EspeakLock. A synthesis stopped by a generation change can leave partial
// samples in out, so Work compares generations again before keeping them.
bool SynthesizeLocked(const std::string& text, const std::string& language, std::vector<std::int16_t>& out,
                      const std::atomic<unsigned>* generation, unsigned started, std::string& why) {
    if (!StartLocked(why)) return false;
    if (espeak_SetVoiceByName(language.c_str()) != EE_OK) {
        why = "espeak-ng has no voice for \"" + language + "\"";
        return false;
    }
    Collect c{&out, generation, started};
    // The size counts the terminating zero. Passing the address of the local c works because the
    // synchronous call ends before this frame does.
    espeak_ERROR e = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &c);
    if (e != EE_OK) {
        why = "espeak-ng refused the text";
        return false;
    }
    return true;
}

// Linear resampling of mono 16-bit samples to the mixer's rate, as floats.
std::vector<float> Resample(const std::vector<std::int16_t>& in, int from, int to) {
    std::vector<float> out;
    if (in.empty() || from <= 0 || to <= 0) return out;
    // Keeps the duration: 22050 samples at 22050 Hz become 44100 at 44100 Hz.
    const size_t n = static_cast<size_t>(double(in.size()) * to / from);
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
        double at = double(i) * from / to;
        size_t a = static_cast<size_t>(at);
        // The last sample has no right neighbour, so b is clamped. Doubling the rate of 2 samples,
        // i = 3 gives at = 1.5, a = 1 and b = min(2, 1) = 1, which repeats the last sample.
        size_t b = std::min(a + 1, in.size() - 1);
        double f = at - double(a);
        out[i] = float((in[a] * (1.0 - f) + in[b] * f) / 32768.0);
    }
    return out;
}

class EspeakSpeech : public SpeechBackend {
public:
    EspeakSpeech() : worker_([this] { Work(); }) {}
    ~EspeakSpeech() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            // Makes OnSamples stop a running synthesis, so the join below does not wait for the
            // whole utterance.
            ++generation_;
        }
        wake_.notify_all();
        worker_.join();
        StopVoice();
    }

    void Speak(const std::string& text, const std::string& language, float volume, bool interrupt) override {
        (void)volume;  // the voices group's gain is applied by the mixer
        if (interrupt) Cancel();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back({text, language, generation_.load()});
        }
        wake_.notify_one();
    }

    void Cancel() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The worker may be inside espeak-ng without mutex_; the new number stops it at its
            // next chunk.
            ++generation_;
            jobs_.clear();
            ready_.clear();
        }
        StopVoice();
    }

    // A job passes from jobs_ to working_ to ready_ under mutex_, so no moment between the stages
    // looks idle.
    bool Busy() const override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A synthesis a cancel dropped is still winding down: it says nothing more.
            if (!jobs_.empty() || !ready_.empty() || (working_ && workingOn_ == generation_.load())) return true;
        }
        return voice_ != 0 && AudioSystem::mixer().IsPlaying(voice_);
    }

    // Starts at most one utterance per call and none while one sounds, which keeps them in order.
    // The samples are moved out first so that resampling runs without the lock.
    void Poll() override {
        Mixer& mixer = AudioSystem::mixer();
        if (voice_ != 0 && mixer.IsPlaying(voice_)) return;
        voice_ = 0;
        std::vector<std::int16_t> next;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (ready_.empty()) return;
            next = std::move(ready_.front());
            ready_.pop_front();
        }
        auto clip = AudioClip::FromSamples("SPEECH", Resample(next, EspeakRate(), mixer.sampleRate()), 1,
                                           mixer.sampleRate());
        voice_ = mixer.Play(clip, {.bus = kBusVoices});
    }

    const char* name() const override { return "espeak-ng"; }

private:
    struct Job {
        std::string text, language;
        unsigned generation;
    };

    void StopVoice() {
        if (voice_ != 0) AudioSystem::mixer().Stop(voice_);
        voice_ = 0;
    }

    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            if (job.generation != generation_.load()) continue;
            working_ = true;
            workingOn_ = job.generation;
            // Released during synthesis so that Speak, Cancel and Busy do not have to wait for it.
            lock.unlock();
            std::vector<std::int16_t> samples;
            std::string why;
            bool ok;
            {
                std::lock_guard<std::mutex> espeak(EspeakLock());
                ok = SynthesizeLocked(job.text, job.language, samples, &generation_, job.generation, why);
            }
            if (!ok) Log::Warning("SPEECH: " + why);
            lock.lock();
            working_ = false;
            // Compared under mutex_: a Cancel during the synthesis has already emptied ready_, and
            // a stale result must not be added after that.
            if (ok && job.generation == generation_.load() && !samples.empty()) ready_.push_back(std::move(samples));
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::deque<std::vector<std::int16_t>> ready_;
    std::atomic<unsigned> generation_{0};
    bool working_ = false;
    unsigned workingOn_ = 0;  // the generation being synthesised
    bool stop_ = false;
    VoiceId voice_ = 0;  // main thread only
    // Declared last, so the mutex, queues and flags are constructed before the thread that uses
    // them starts.
    std::thread worker_;
};

}  // namespace

// Shares the lock with the worker, so it waits for an utterance being synthesised. sampleRate is
// written only on success.
bool EspeakSynthesize(const std::string& text, const std::string& language, std::vector<std::int16_t>& samples,
                      int& sampleRate, std::string& why) {
    std::lock_guard<std::mutex> lock(EspeakLock());
    samples.clear();
    if (!SynthesizeLocked(text, language, samples, nullptr, 0, why)) return false;
    sampleRate = EspeakRate();
    return true;
}

std::unique_ptr<SpeechBackend> MakeEspeakSpeech() {
    std::string why;
    {
        std::lock_guard<std::mutex> lock(EspeakLock());
        if (!StartLocked(why)) {
            Log::Warning("SPEECH: " + why + "; lines are not read aloud");
            return nullptr;
        }
    }
    return std::make_unique<EspeakSpeech>();
}

}  // namespace kemora
