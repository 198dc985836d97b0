// WAV and OGG Vorbis decoding to 16-bit samples at the mixer rate; long OGG Vorbis streamed.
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

// Bounds a sound file must keep before any decoder sees it.
constexpr size_t kMaxSoundBytes = 64u << 20;
// CheckRateAndChannels holds both formats to these ranges, so code after it can divide by the rate
// and the channel count.
constexpr int kMinRate = 8000, kMaxRate = 192000, kMaxChannels = 8;
constexpr double kMaxSeconds = 600;

// The samples as played: 16-bit, at most two channels, at the mixer's rate. What a file would
// take is worked out from its header (channels x rate x length) before anything is decoded.
std::uint64_t PlayedBytes(std::uint64_t frames, int channels, long rate, int toRate) {
    // Rounds up, so a last partial frame still counts: 1 frame going from 44100 to 48000 Hz gives
    // (48000 + 44099) / 44100 = 2. One second of stereo at 44100 Hz gives 48000 frames, 192000
    // bytes as played. The rate must not be 0.
    const std::uint64_t out = (frames * std::uint64_t(toRate) + std::uint64_t(rate) - 1) / std::uint64_t(rate);
    return out * std::uint64_t(channels >= 2 ? 2 : 1) * sizeof(std::int16_t);
}

// Adding half a MiB before the shift rounds to the nearest whole one: 34560000 bytes reads as "33
// MiB".
std::string MiB(std::uint64_t bytes) { return std::to_string((bytes + (1u << 19)) >> 20) + " MiB"; }

// Decode applies this to WAV files only, since an OGG Vorbis file that large is streamed instead.
// 180 s of stereo at 48 kHz is 34560000 bytes, over the limit of 33554432, and is refused.
bool CheckPlayedSize(std::uint64_t frames, int channels, long rate, int toRate, std::string& why) {
    const std::uint64_t bytes = PlayedBytes(frames, channels, rate, toRate);
    if (bytes <= AudioClip::kMaxClipBytes) return true;
    const double seconds = double(frames) / double(rate);
    why = "would take " + MiB(bytes) + " as played (" + std::to_string(channels >= 2 ? 2 : 1) + " channels x " +
          std::to_string(toRate) + " Hz x " + std::to_string(int(std::ceil(seconds))) + " s), more than the " +
          MiB(AudioClip::kMaxClipBytes) + " a sound may take; only OGG Vorbis is streamed: make long music an .ogg";
    return false;
}

// Converts chunks of samples to float at the mixer's rate (at most two channels, more folded to
// stereo) and appends them, as 16-bit samples, to one buffer reserved for the whole clip: the
// clip exists once in memory, never as a float copy and a converted copy.
class ChunkConverter {
public:
    // `expectedSamples` counts samples over all output channels, not frames. `out` is held by
    // reference and must outlive the converter. For stereo from 44100 to 48000 Hz the extra room
    // is 2 x (4458 + 4096) = 17108 samples.
    ChunkConverter(SDL_AudioFormat format, int channels, int rate, int toRate, std::size_t expectedSamples,
                   std::vector<std::int16_t>& out)
        : outChannels_(channels >= 2 ? 2 : 1), out_(out), expected_(expectedSamples),
          // Room for the silence Finish feeds (4096 source frames at the new rate) and a little more.
          limit_(expectedSamples + std::size_t(outChannels_) * (std::size_t(4096) * std::size_t(toRate) / std::size_t(rate) + 4096)),
          format_(format), channels_(channels) {
        // SDL does the resampling, the channel folding and the change to float in one stream. A
        // null result is kept and shows up through ok(), so callers test that before the first
        // Put.
        stream_ = SDL_NewAudioStream(format, Uint8(channels), rate, AUDIO_F32SYS, Uint8(outChannels_), toRate);
        out_.clear();
        // Drain refuses to pass limit_, so after this reservation the appends never reallocate the
        // buffer.
        if (stream_) out_.reserve(limit_);
    }
    ~ChunkConverter() {
        if (stream_) SDL_FreeAudioStream(stream_);
    }
    // The stream is owned through a raw pointer: a copy would free it a second time.
    ChunkConverter(const ChunkConverter&) = delete;
    ChunkConverter& operator=(const ChunkConverter&) = delete;

    // Turns false for good once Drain overflows, which makes later Put and Finish calls fail too.
    bool ok() const { return stream_ != nullptr && !overflow_; }
    int outChannels() const { return outChannels_; }
    // More decoded than the header said: the clip is refused rather than grown.
    bool overflow() const { return overflow_; }

    // Draining after each chunk keeps converted audio from piling up inside SDL. Callers pass at
    // most 4096 frames at a time, 131072 bytes at 8 channels of 4 bytes, so the cast to int cannot
    // overflow.
    bool Put(const void* data, std::size_t bytes) {
        if (!ok() || SDL_AudioStreamPut(stream_, data, int(bytes)) != 0) return false;
        return Drain();
    }
    // The resampler holds back its last few samples even when flushed: silence is fed after
    // the clip to push them out, and the clip is cut back to the length the header gives.
    bool Finish() {
        if (!ok()) return false;
        // Taken from the SDL format rather than the file: 24-bit samples arrive here already
        // widened and count as 4 bytes.
        const std::size_t sampleBytes = SDL_AUDIO_BITSIZE(format_) / 8;
        // Unsigned 8-bit audio is centred on 0x80; zeros there would be a full negative swing
        // instead of silence.
        std::vector<std::uint8_t> silence(std::size_t(channels_) * sampleBytes * 4096, format_ == AUDIO_U8 ? 0x80 : 0);
        // Samples present before the silence goes in came from the clip itself, so the cut below
        // never goes under this count.
        const std::size_t before = out_.size();
        if (SDL_AudioStreamPut(stream_, silence.data(), int(silence.size())) != 0 || SDL_AudioStreamFlush(stream_) != 0 ||
            !Drain())
            return false;
        // With 96000 samples expected, 95980 before the silence and 104000 after it, the clip is
        // cut to 96000. Had 96010 come out before the silence, all 96010 would stay.
        out_.resize(std::max(before, std::min(out_.size(), expected_)));
        return true;
    }

private:
    // Empties the stream into out_ until SDL has nothing more to give. False means an SDL error or
    // an overflow; overflow_ tells the two apart.
    bool Drain() {
        float buffer[4096];
        for (;;) {
            const int got = SDL_AudioStreamGet(stream_, buffer, int(sizeof buffer));
            if (got < 0) return false;
            if (got == 0) return true;
            const std::size_t n = std::size_t(got) / sizeof(float);
            // Tested before anything of this block is appended, so out_ never grows past its
            // reserved room.
            if (out_.size() + n > limit_) {
                overflow_ = true;
                return false;
            }
            // Full scale is 32768, the same factor AudioClip::sample divides by. An input of 1.0
            // would give 32768, which does not fit 16 bits, so it is clamped to 32767; -1.0 gives
            // -32768 exactly.
            for (std::size_t i = 0; i < n; ++i)
                out_.push_back(std::int16_t(std::clamp(std::lrint(buffer[i] * 32768.0f), -32768L, 32767L)));
        }
    }

    SDL_AudioStream* stream_ = nullptr;
    // Must stay declared before limit_, whose initializer reads it: members are initialized in
    // declaration order.
    int outChannels_;
    std::vector<std::int16_t>& out_;
    // The length Finish cuts back to; limit_ is the larger bound that Drain enforces while samples
    // are still arriving.
    std::size_t expected_;
    std::size_t limit_;
    SDL_AudioFormat format_;
    int channels_;
    bool overflow_ = false;
};

// Each byte goes through uint8_t first, because a plain char may be signed and would spread its
// sign over the higher bytes. Bytes 44 AC 00 00 (hex) give 44100. The caller makes sure that four
// bytes exist at `at`.
uint32_t Le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// Used for both WAV and OGG Vorbis headers. `why` continues a sentence that starts with the file's
// path, as in Load's log lines.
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

// Filled by CheckWav. Only a true result makes it usable, since `format` is written before the
// remaining checks have passed.
struct WavLayout {
    int format = 0;  // 1 PCM, 3 float (an extensible file's sub-format)
    int channels = 0, bits = 0;
    long rate = 0;
    // `dataAt` is an offset from the start of the file to the first sample byte; `dataSize` is in
    // bytes and may end in a partial frame.
    size_t dataAt = 0, dataSize = 0;
};

// A plain PCM or float WAV whose chunks lie inside the file: format, channels, rate and
// length within bounds.
bool CheckWav(const std::string& b, WavLayout& layout, std::string& why) {
    // Decode sends everything that does not begin with "OggS" here, which is why the message names
    // both formats.
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        why = "is neither a WAV nor an OGG Vorbis file";
        return false;
    }
    bool haveFmt = false;
    int channels = 0, bits = 0;
    long rate = 0;
    // Walks the chunks from just after the 12-byte RIFF header. Each has a 4-byte name and a
    // 4-byte size, so the loop needs 8 readable bytes to go on.
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size = Le32(b, at + 4);
        // Compared by subtraction, which cannot wrap because the loop condition guarantees at + 8
        // <= b.size(). Adding the size to `at` first could overflow where size_t is 32 bits.
        if (size > b.size() - at - 8) {
            why = "has a chunk running past the end of the file";
            return false;
        }
        if (b.compare(at, 4, "fmt ") == 0) {
            // The fields read below reach 16 bytes into the chunk, the last being the bit depth at
            // offset 14.
            if (size < 16) {
                why = "has a short format chunk";
                return false;
            }
            uint16_t format = Le16(b, at + 8);
            channels = Le16(b, at + 10);
            rate = long(Le32(b, at + 12));
            bits = Le16(b, at + 22);
            // An extensible chunk shorter than 40 bytes has no sub-format to read; it becomes
            // format 0 and the next check refuses it.
            if (format == 0xFFFE) {
                // Extensible: the sub-format's first two bytes are the plain format code.
                format = size >= 40 ? Le16(b, at + 8 + 24) : 0;
            }
            if (format != 1 && format != 3) {
                why = "is not plain PCM or float (format " + std::to_string(format) + ")";
                return false;
            }
            if (format == 3 && bits != 32) {
                why = "has " + std::to_string(bits) + "-bit float samples (32-bit allowed)";
                return false;
            }
            layout.format = format;
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
                why = "has " + std::to_string(bits) + "-bit samples";
                return false;
            }
            if (!CheckRateAndChannels(channels, rate, why)) return false;
            haveFmt = true;
        } else if (b.compare(at, 4, "data") == 0) {
            // The length check below divides by channels, sample size and rate, which are known
            // and non-zero only after a format chunk has passed.
            if (!haveFmt) {
                why = "has its samples before its format";
                return false;
            }
            double seconds = double(size) / (double(channels) * (bits / 8) * double(rate));
            // Less data than one whole frame, for example 3 bytes of 16-bit stereo, which needs 4.
            if (size < uint32_t(channels) * uint32_t(bits / 8)) {
                why = "holds no samples";
                return false;
            }
            // Measured at the file's own rate: 16-bit mono at 44100 Hz takes 88200 bytes a second,
            // so up to 52920000 bytes pass.
            if (seconds > kMaxSeconds) {
                why = "is longer than 10 minutes";
                return false;
            }
            // The first data chunk settles the result; chunks after it are not looked at.
            layout.channels = channels;
            layout.bits = bits;
            layout.rate = rate;
            layout.dataAt = at + 8;
            layout.dataSize = size;
            return true;
        }
        // Chunks are padded to an even length and the size field leaves the pad byte out: a chunk
        // of 5 bytes moves `at` by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    why = "has no samples";
    return false;
}

// Read position over bytes it does not own. Decode keeps both alive until the Vorbis file has been
// cleared.
struct MemoryOgg {
    const std::string* bytes;
    size_t at = 0;
};

// Follows fread: returns whole items, fewer near the end and 0 at the end. `at` never passes the
// size, so `left` cannot wrap.
size_t OggRead(void* ptr, size_t size, size_t count, void* src) {
    auto* m = static_cast<MemoryOgg*>(src);
    size_t want = size * count, left = m->bytes->size() - m->at;
    size_t n = want < left ? want : left;
    if (n) std::memcpy(ptr, m->bytes->data() + m->at, n);
    m->at += n;
    return size ? n / size : 0;
}
// A target outside the bytes returns -1 and leaves the position alone; the position just past the
// last byte is allowed, as finding the length by seeking to the end needs it.
int OggSeek(void* src, ogg_int64_t offset, int whence) {
    auto* m = static_cast<MemoryOgg*>(src);
    long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (long long)m->at : (long long)m->bytes->size();
    long long to = base + offset;
    if (to < 0 || to > (long long)m->bytes->size()) return -1;
    m->at = size_t(to);
    return 0;
}
long OggTell(void* src) { return long(static_cast<MemoryOgg*>(src)->at); }

// Exactly 600 s passes: 26460000 frames at 44100 Hz. Both callers check the rate first, so the
// division is by at least 8000.
bool CheckLength(std::uint64_t frames, long rate, std::string& why) {
    if (double(frames) / double(rate) > kMaxSeconds) {
        why = "is longer than 10 minutes";
        return false;
    }
    return true;
}

// Whether a stream's first frames decode: what a streamed clip is checked by, since it is never
// decoded whole before it plays.
bool FirstChunkDecodes(VorbisStream& stream, std::string& why) {
    std::vector<float> chunk(std::size_t(1024) * std::size_t(stream.channels()));
    // Reading 0 frames also fails, since an opened stream has already promised at least one. The
    // read moves the stream on, which does no harm: the callers drop it and voices open their own.
    if (stream.Read(chunk.data(), 1024) <= 0) {
        why = "cannot be decoded as OGG Vorbis";
        return false;
    }
    return true;
}

}  // namespace

// Each call makes an independent reader with its own position, so several voices can play one
// clip. Readers of an in-memory clip share the same bytes.
std::unique_ptr<VorbisStream> AudioClip::OpenStream(std::string& why) const {
    if (!streamed()) {
        why = "is not streamed";
        return nullptr;
    }
    auto stream = streamBytes_ ? VorbisStream::OpenBytes(streamBytes_, why)
                               : VorbisStream::OpenFile(streamRoot_, streamPath_, why);
    // A streamed clip's sampleRate_ is the file's own rate, so it compares directly with the
    // reopened stream. If the open itself failed, `why` already holds the reason and the null
    // stream is returned below.
    if (stream && (stream->fileChannels() != fileChannels_ || stream->rate() != sampleRate_ ||
                   stream->frames() != streamFrames_)) {
        why = "changed since it was loaded";
        return nullptr;
    }
    return stream;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> interleaved,
                                                  int channels, int sampleRate) {
    // More than two channels are refused here, not folded as in Decode, and the samples are not
    // resampled.
    if (channels < 1 || channels > 2 || sampleRate <= 0) {
        Log::Warning("AUDIO: clip " + name + " needs 1 or 2 channels and a positive rate");
        return nullptr;
    }
    return std::shared_ptr<AudioClip>(
        new AudioClip(std::move(name), std::move(interleaved), channels, sampleRate));
}

std::shared_ptr<AudioClip> AudioClip::Pending(std::string name, int sampleRate) {
    auto clip = std::shared_ptr<AudioClip>(new AudioClip(std::move(name), {}, 1, sampleRate));
    // Clips start out ready, so this has to be cleared before the pointer is handed out. Relaxed
    // order is enough while no other thread can see the clip.
    clip->ready_.store(false, std::memory_order_relaxed);
    return clip;
}

// The pending clip keeps its own name and takes everything else, including the stream fields, so a
// long track can be pending too. The sample buffers are moved, leaving `decoded` hollow.
void AudioClip::Fill(AudioClip&& decoded) {
    if (ready()) return;
    samples_ = std::move(decoded.samples_);
    pcm_ = std::move(decoded.pcm_);
    channels_ = decoded.channels_;
    sampleRate_ = decoded.sampleRate_;
    streamFrames_ = decoded.streamFrames_;
    fileChannels_ = decoded.fileChannels_;
    streamRoot_ = std::move(decoded.streamRoot_);
    streamPath_ = std::move(decoded.streamPath_);
    streamBytes_ = std::move(decoded.streamBytes_);
    // Must stay last: the release store pairs with the acquire load in ready(), so a thread that
    // sees true also sees every field written above.
    ready_.store(true, std::memory_order_release);
}

// Checks the header, then either returns a streamed clip or pushes chunks through a ChunkConverter
// into `pcm`. It logs nothing: each refusal is left in `why` for the caller to report.
std::shared_ptr<AudioClip> AudioClip::Decode(const std::string& name, const std::string& bytes, int sampleRate,
                                             std::string& why) {
    if (bytes.size() > kMaxSoundBytes) {
        why = "is larger than 64 MB";
        return nullptr;
    }
    // The rate is multiplied as an unsigned number in PlayedBytes, where a negative one would turn
    // huge.
    if (sampleRate <= 0) {
        why = "cannot be played at a rate of " + std::to_string(sampleRate);
        return nullptr;
    }
    std::vector<std::int16_t> pcm;
    int channels = 0;
    // The format is chosen by the file's first bytes, not by its name.
    if (bytes.size() >= 4 && bytes.compare(0, 4, "OggS") == 0) {
        MemoryOgg mem{&bytes};
        // No close callback: the bytes belong to the caller.
        ov_callbacks cb{OggRead, OggSeek, nullptr, OggTell};
        OggVorbis_File vf;
        if (ov_open_callbacks(&mem, &vf, nullptr, 0, cb) != 0) {
            why = "cannot be decoded as OGG Vorbis";
            return nullptr;
        }
        // Created only after a successful open, so every return from here on clears the decoder
        // exactly once.
        struct Closer {
            OggVorbis_File* vf;
            ~Closer() { ov_clear(vf); }
        } closer{&vf};
        vorbis_info* info = ov_info(&vf, -1);
        if (!info) {
            why = "cannot be decoded as OGG Vorbis";
            return nullptr;
        }
        if (!CheckRateAndChannels(info->channels, info->rate, why)) return nullptr;
        const ogg_int64_t total = ov_pcm_total(&vf, -1);
        // A negative total is libvorbisfile's error code, for instance when the length cannot be
        // found; it is refused along with an empty file.
        if (total <= 0) {
            why = "holds no samples";
            return nullptr;
        }
        if (!CheckLength(std::uint64_t(total), info->rate, why)) return nullptr;
        const int srcChannels = info->channels, srcRate = int(info->rate);
        // 30 s of stereo at 48 kHz would be 5760000 bytes, over 4194304, and is streamed; 10 s is
        // 1920000 and is decoded below. What is decoded here therefore stays far below
        // kMaxClipBytes, and no CheckPlayedSize is needed.
        if (PlayedBytes(std::uint64_t(total), srcChannels, srcRate, sampleRate) > kStreamAboveBytes) {
            // Long music: played from a copy of the file's bytes, never decoded whole.
            auto held = std::make_shared<const std::string>(bytes);
            auto stream = VorbisStream::OpenBytes(held, why);
            if (!stream || !FirstChunkDecodes(*stream, why)) return nullptr;
            // The clip carries the file's rate, not the mixer's, because nothing has been
            // resampled.
            auto clip = std::shared_ptr<AudioClip>(new AudioClip(name, {}, stream->channels(), stream->rate()));
            // A non-zero frame count is what makes streamed() true.
            clip->streamFrames_ = stream->frames();
            clip->fileChannels_ = stream->fileChannels();
            clip->streamBytes_ = std::move(held);
            return clip;
        }
        // PlayedBytes counts bytes; half of that is the number of 16-bit samples.
        const std::size_t expected = PlayedBytes(std::uint64_t(total), srcChannels, srcRate, sampleRate) / 2;
        ChunkConverter convert(AUDIO_F32SYS, srcChannels, srcRate, sampleRate, expected, pcm);
        if (!convert.ok()) {
            why = std::string("cannot be converted: ") + SDL_GetError();
            return nullptr;
        }
        std::vector<float> chunk;
        int section = 0;
        bool failed = false;
        for (;;) {
            float** planes = nullptr;
            long n = ov_read_float(&vf, &planes, 4096, &section);
            // A hole is a gap in the data, not the end: decoding carries on after it.
            if (n == OV_HOLE) continue;
            if (n <= 0) break;
            vorbis_info* now = ov_info(&vf, section);
            if (!now || now->channels != srcChannels || now->rate != srcRate) break;  // a chained stream changing shape ends here
            chunk.resize(std::size_t(n) * std::size_t(srcChannels));
            // Vorbis gives one array per channel while SDL wants interleaved frames: frame 2,
            // channel 1 of a stereo file lands at index 2 x 2 + 1 = 5.
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < srcChannels; ++c) chunk[std::size_t(i) * std::size_t(srcChannels) + std::size_t(c)] = planes[c][i];
            if (!convert.Put(chunk.data(), chunk.size() * sizeof(float))) {
                failed = true;
                break;
            }
        }
        if (!failed && !convert.Finish()) failed = true;
        // Tested before `failed`, because an overflow also makes Put or Finish fail and
        // SDL_GetError would not hold the reason.
        if (convert.overflow()) {
            why = "decodes to more samples than its header gives";
            return nullptr;
        }
        if (failed) {
            why = std::string("cannot be converted: ") + SDL_GetError();
            return nullptr;
        }
        channels = convert.outChannels();
    } else {
        WavLayout wav;
        if (!CheckWav(bytes, wav, why)) return nullptr;
        const int sampleBytes = wav.bits / 8;
        // Whole frames only: 1003 bytes of 16-bit stereo make 250 frames, and the last 3 bytes are
        // left out.
        const std::uint64_t frames = wav.dataSize / (std::uint64_t(wav.channels) * std::uint64_t(sampleBytes));
        if (!CheckPlayedSize(frames, wav.channels, wav.rate, sampleRate, why)) return nullptr;
        // 24-bit samples are widened to 32-bit ones on the way; the rest go to SDL as stored.
        SDL_AudioFormat format = wav.format == 3 ? AUDIO_F32LSB
                                 : wav.bits == 8  ? AUDIO_U8
                                 : wav.bits == 16 ? AUDIO_S16LSB
                                                  : AUDIO_S32LSB;
        const std::size_t expected = PlayedBytes(frames, wav.channels, wav.rate, sampleRate) / 2;
        ChunkConverter convert(format, wav.channels, int(wav.rate), sampleRate, expected, pcm);
        if (!convert.ok()) {
            why = std::string("cannot be converted: ") + SDL_GetError();
            return nullptr;
        }
        const std::size_t frameBytes = std::size_t(wav.channels) * std::size_t(sampleBytes);
        const std::size_t usable = std::size_t(frames) * frameBytes;
        // A multiple of the frame size, so no chunk splits a frame: 16-bit stereo goes in steps of
        // 16384 bytes.
        const std::size_t step = frameBytes * 4096;
        std::vector<std::uint8_t> wide;
        bool ok = true;
        for (std::size_t at = 0; ok && at < usable; at += step) {
            const std::size_t n = std::min(step, usable - at);
            const char* data = bytes.data() + wav.dataAt + at;
            if (wav.bits == 24) {
                // Three bytes become four: a full stereo chunk of 24576 bytes widens to 32768.
                wide.resize(n / 3 * 4);
                for (std::size_t i = 0, j = 0; i + 3 <= n; i += 3, j += 4) {
                    // The lowest byte comes first in little-endian order, so the zero goes there
                    // and the sample fills the top three bytes: 56 34 12 becomes 00 56 34 12, or
                    // 0x12345600. The level relative to full scale is unchanged.
                    wide[j] = 0;
                    std::memcpy(&wide[j + 1], data + i, 3);
                }
                ok = convert.Put(wide.data(), wide.size());
            } else {
                ok = convert.Put(data, n);
            }
        }
        if (ok) ok = convert.Finish();
        if (!ok) {
            why = convert.overflow() ? "decodes to more samples than its header gives"
                                     : std::string("cannot be converted: ") + SDL_GetError();
            return nullptr;
        }
        channels = convert.outChannels();
    }
    if (pcm.empty()) {
        why = "holds no samples";
        return nullptr;
    }
    // Gives back the converter's spare room only when it exceeds an eighth of the clip. 96000
    // samples in room for 113108 are shrunk, as the bound is 108000; for 1000000 samples the same
    // 17108 spare stay, sparing a copy of a large buffer.
    if (pcm.capacity() > pcm.size() + pcm.size() / 8) pcm.shrink_to_fit();
    auto clip = std::shared_ptr<AudioClip>(new AudioClip(name, {}, channels, sampleRate));
    clip->pcm_ = std::move(pcm);
    return clip;
}

// Tries an .ogg as a stream first and reads the whole file only when it is short or could not be
// opened that way. Every failure is logged here and gives nullptr.
std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path, int sampleRate) {
    std::string name = std::filesystem::path(path).stem().string();
    std::string bytes, why;
    if (!std::filesystem::exists(path)) {
        Log::Warning("AUDIO: no sound file " + path);
        return nullptr;
    }
    // A sound sits in a folder of the content folder ("sounds/"): no link may lead out of it.
    const std::string root = FolderAbove(std::filesystem::path(path).parent_path().string());
    if (std::filesystem::path(path).extension() == ".ogg") {
        // Long music is read from its file as it plays: only its header is read now.
        if (auto stream = VorbisStream::OpenFile(root, path, why)) {
            // The rate check comes first: the length check and PlayedBytes both divide by the
            // rate.
            if (!CheckRateAndChannels(stream->fileChannels(), stream->rate(), why) ||
                !CheckLength(stream->frames(), stream->rate(), why)) {
                Log::Warning("AUDIO: " + path + " " + why);
                return nullptr;
            }
            if (PlayedBytes(stream->frames(), stream->fileChannels(), stream->rate(), sampleRate) > kStreamAboveBytes) {
                if (!FirstChunkDecodes(*stream, why)) {
                    Log::Warning("AUDIO: " + path + " " + why);
                    return nullptr;
                }
                auto clip = std::shared_ptr<AudioClip>(new AudioClip(name, {}, stream->channels(), stream->rate()));
                clip->streamFrames_ = stream->frames();
                clip->fileChannels_ = stream->fileChannels();
                // Root and path are kept together because OpenStream reopens the file through the
                // same folder check for every voice.
                clip->streamRoot_ = root;
                clip->streamPath_ = path;
                Log::Info("AUDIO: " + name + " is streamed from its file (" +
                          std::to_string(int(std::ceil(double(stream->frames()) / stream->rate()))) + " s)");
                return clip;
            }
        }
        // A short track or a failed open goes on to the whole-file path; the text of a failed open
        // must not stay in `why`.
        why.clear();
    }
    if (!ReadFileInside(root, path, bytes, why)) {
        Log::Warning("AUDIO: " + path + " " + why);
        return nullptr;
    }
    auto clip = Decode(name, bytes, sampleRate, why);
    if (!clip) Log::Warning("AUDIO: " + path + " " + why);
    return clip;
}

}  // namespace kemora
