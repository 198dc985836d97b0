// OGG Vorbis read a chunk at a time from a file descriptor or from shared bytes.
#include "engine/audio/AudioStream.h"

#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/ContentFile.h"

namespace kemora {

// Decodes OGG Vorbis a chunk at a time, pulling the compressed bytes through callbacks from either
// a file descriptor or a shared string. OpenFile and OpenBytes fill in one of the two sources and
// call Start, which opens the decoder and records channels, rate and length. Read then returns
// interleaved float frames, folding more than two channels to stereo, and Rewind goes back to the
// first frame. The decoder keeps a pointer to this state, so it lives on the heap behind a
// unique_ptr and does not move.
struct VorbisStream::Impl {
    int fd = -1;
    std::shared_ptr<const std::string> bytes;
    std::size_t at = 0;  // read position in `bytes`
    OggVorbis_File vf{};
    // Set once ov_open_callbacks has succeeded; only then may vf be cleared.
    bool open = false;
    int section = 0;
    ~Impl() {
        // The decoder goes before its descriptor. It is given no close callback, so closing the
        // descriptor is left to this destructor.
        if (open) ov_clear(&vf);
        if (fd >= 0) ::close(fd);
    }
};

namespace {

size_t FdRead(void* ptr, size_t size, size_t count, void* src) {
    auto* s = static_cast<VorbisStream::Impl*>(src);
    const size_t want = size * count;
    size_t got = 0;
    // One read() may return less than asked, so it is repeated until the request is full, the file
    // ends or an error comes. A call interrupted by a signal is simply tried again.
    while (got < want) {
        const ssize_t n = ::read(s->fd, static_cast<char*>(ptr) + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    return size ? got / size : 0;
}
int FdSeek(void* src, ogg_int64_t offset, int whence) {
    auto* s = static_cast<VorbisStream::Impl*>(src);
    return ::lseek(s->fd, off_t(offset), whence) < 0 ? -1 : 0;
}
// Moving by 0 from the current position changes nothing and returns the offset.
long FdTell(void* src) { return long(::lseek(static_cast<VorbisStream::Impl*>(src)->fd, 0, SEEK_CUR)); }

// Copies at most what is left; `at` stays within the size, so the subtraction cannot wrap.
size_t BytesRead(void* ptr, size_t size, size_t count, void* src) {
    auto* s = static_cast<VorbisStream::Impl*>(src);
    const size_t want = size * count, left = s->bytes->size() - s->at;
    const size_t n = std::min(want, left);
    if (n) std::memcpy(ptr, s->bytes->data() + s->at, n);
    s->at += n;
    return size ? n / size : 0;
}
int BytesSeek(void* src, ogg_int64_t offset, int whence) {
    auto* s = static_cast<VorbisStream::Impl*>(src);
    const long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (long long)s->at : (long long)s->bytes->size();
    const long long to = base + offset;
    if (to < 0 || to > (long long)s->bytes->size()) return -1;
    s->at = size_t(to);
    return 0;
}
long BytesTell(void* src) { return long(static_cast<VorbisStream::Impl*>(src)->at); }

// How each of a Vorbis file's channels reaches left and right. Vorbis orders them as: 3 L C R;
// 4 FL FR RL RR; 5 FL C FR RL RR; 6 FL C FR RL RR LFE; 7 FL C FR SL SR RC LFE; 8 FL C FR SL SR
// RL RR LFE. Centre, rear centre and LFE go to both sides at half.
struct Fold {
    float l, r;
};
// Each string has one letter per channel in file order. For 6 channels, c = 1 is the centre and c
// = 5 the LFE, both giving half to each side, while c = 3 goes left only. Above 8 channels every
// channel counts as centre. `c` must be below `channels`.
Fold FoldOf(int channels, int c) {
    static const char* const kSides[] = {"", "C", "LR", "LCR", "LRLR", "LCRLR", "LCRLRB", "LCRLRBB", "LCRLRLRB"};
    const char side = channels >= 1 && channels <= 8 ? kSides[channels][c] : 'C';
    return side == 'L' ? Fold{1.0f, 0.0f} : side == 'R' ? Fold{0.0f, 1.0f} : Fold{0.5f, 0.5f};
}

}  // namespace

VorbisStream::VorbisStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
VorbisStream::~VorbisStream() = default;

bool VorbisStream::Start(std::string& why) {
    Impl& s = *impl_;
    // The descriptor decides the source: it stays -1 for a stream over bytes.
    const ov_callbacks cb = s.fd >= 0 ? ov_callbacks{FdRead, FdSeek, nullptr, FdTell}
                                      : ov_callbacks{BytesRead, BytesSeek, nullptr, BytesTell};
    if (ov_open_callbacks(&s, &s.vf, nullptr, 0, cb) != 0) {
        why = "cannot be decoded as OGG Vorbis";
        return false;
    }
    // Set before the checks below, so a stream refused by them is still cleared by ~Impl.
    s.open = true;
    vorbis_info* info = ov_info(&s.vf, -1);
    const ogg_int64_t total = ov_pcm_total(&s.vf, -1);
    if (!info || total <= 0) {
        why = info ? "holds no samples" : "cannot be decoded as OGG Vorbis";
        return false;
    }
    fileChannels_ = info->channels;
    rate_ = int(info->rate);
    frames_ = std::uint64_t(total);
    return true;
}

std::unique_ptr<VorbisStream> VorbisStream::OpenFile(const std::string& root, const std::string& path,
                                                     std::string& why) {
    auto impl = std::make_unique<Impl>();
    // Impl owns the descriptor from here on, so each later failure closes it.
    impl->fd = OpenFileInside(root, path, why);
    if (impl->fd < 0) return nullptr;
    std::unique_ptr<VorbisStream> stream(new VorbisStream(std::move(impl)));
    if (!stream->Start(why)) return nullptr;
    return stream;
}

std::unique_ptr<VorbisStream> VorbisStream::OpenBytes(std::shared_ptr<const std::string> bytes, std::string& why) {
    if (!bytes) {
        why = "holds no samples";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    std::unique_ptr<VorbisStream> stream(new VorbisStream(std::move(impl)));
    if (!stream->Start(why)) return nullptr;
    return stream;
}

// Returns the frames written, at most 4096 however many are asked for, 0 at the end and -1 on an
// error. `out` needs room for maxFrames frames of one channel for a mono file and two for others.
long VorbisStream::Read(float* out, long maxFrames) {
    Impl& s = *impl_;
    for (;;) {
        float** planes = nullptr;
        const long n = ov_read_float(&s.vf, &planes, int(std::min(maxFrames, 4096L)), &s.section);
        if (n == OV_HOLE) continue;  // a gap in the pages: decoding goes on after it
        if (n <= 0) return n == 0 ? 0 : -1;
        vorbis_info* now = ov_info(&s.vf, s.section);
        // A chained section with another shape would not fit the channels and rate recorded by
        // Start.
        if (!now || now->channels != fileChannels_ || now->rate != rate_) return -1;
        if (fileChannels_ == 1) {
            std::memcpy(out, planes[0], std::size_t(n) * sizeof(float));
        } else if (fileChannels_ == 2) {
            for (long i = 0; i < n; ++i) {
                out[2 * i] = planes[0][i];
                out[2 * i + 1] = planes[1][i];
            }
        } else {
            // Dividing by the summed weights keeps the fold within range: for 6 channels the left
            // side adds 1 + 0.5 + 1 + 0.5 = 3, so full scale on every channel comes out as 1.0,
            // not 3.0.
            float sumL = 0, sumR = 0;
            for (int c = 0; c < fileChannels_; ++c) {
                sumL += FoldOf(fileChannels_, c).l;
                sumR += FoldOf(fileChannels_, c).r;
            }
            for (long i = 0; i < n; ++i) {
                float l = 0, r = 0;
                for (int c = 0; c < fileChannels_; ++c) {
                    const Fold f = FoldOf(fileChannels_, c);
                    l += planes[c][i] * f.l;
                    r += planes[c][i] * f.r;
                }
                out[2 * i] = l / sumL;
                out[2 * i + 1] = r / sumR;
            }
        }
        return n;
    }
}

bool VorbisStream::Rewind() { return ov_pcm_seek(&impl_->vf, 0) == 0; }

}  // namespace kemora
