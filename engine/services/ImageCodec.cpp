// JPEG decoding reads scanlines through libjpeg-turbo with its DCT-domain scaling picked to land
// just above the cap, and feeds every row to an area reduction that reaches the exact size; PNG
// rows come one at a time from libspng (chunk limits set) into the same reduction. Nothing is
// ever held at the source's full size, and the output grows only as rows arrive.
//
// For a big photo the work is split in two: the calling thread decodes (inflate, unfilter, IDCT)
// while a worker reduces the rows it hands over through a small ring and, when asked, encodes the
// reduced rows as PNG as they come out. The rows are taken in order, so the result is the same
// as doing it all on one thread.
#include "engine/services/ImageCodec.h"

#include "engine/core/Log.h"

#include <fcntl.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#ifdef KEMORA_HAVE_WEBP
#include <webp/decode.h>
#endif
#ifdef KEMORA_HAVE_HEIF
#include <libheif/heif.h>
#include <pthread.h>
#include <sched.h>
#endif

#include <cstdio>
#include <csetjmp>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#ifndef __EMSCRIPTEN__
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#endif

namespace kemora {
namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
std::atomic<std::uint64_t> gWholeImageBudget{ImageCodec::kWholeImageBudget};
std::atomic<std::uint64_t> gSourcePixelLimit{ImageCodec::kMaxSourcePixels};
// Interlaced PNGs cannot be reduced row by row; they are decoded whole (RGBA8) within the budget.
std::uint64_t MaxInterlacedPixels() { return ImageCodec::WholeImageBudget() / 4; }
// libjpeg's own working memory: the whole-image coefficients (within the budget, checked before
// they are taken) and its small per-row buffers. A backstop: libjpeg fails cleanly past it.
long JpegWorkMemory() { return static_cast<long>(ImageCodec::WholeImageBudget()) + (32L << 20); }
// Of a JPEG's EXIF block, only this much is read: the orientation sits in the first directory.
constexpr std::size_t kMaxExifBytes = 64u << 10;
// Progressive JPEGs with more scans than this are refused (a crafted file can hold millions).
constexpr int kMaxJpegScans = 500;
// Sources at least this big are reduced on a worker thread while the caller decodes.
constexpr std::uint64_t kWorkerPixels = 250'000;
// The reduced image is reserved whole up to this size instead of growing row by row.
constexpr std::size_t kReserveOutputBytes = 4u << 20;

bool TooManyPixels(std::uint64_t width, std::uint64_t height) {
    return width == 0 || height == 0 || width * height > ImageCodec::kMaxDecodedPixels;
}

// The size rules for a source image of width x height decoded under maxSize; empty when it may
// be decoded, else why not.
std::string SizeProblem(std::uint64_t width, std::uint64_t height, int maxSize) {
    if (width == 0 || height == 0) return "no image size";
    if (width > ImageCodec::kMaxSide || height > ImageCodec::kMaxSide ||
        width * height > ImageCodec::SourcePixelLimit()) {
        return "too large: " + std::to_string(width) + "x" + std::to_string(height) + " (at most " +
               std::to_string(ImageCodec::SourcePixelLimit() / 1'000'000) + " MP, sides up to " +
               std::to_string(ImageCodec::kMaxSide) + ")";
    }
    if (maxSize <= 0 && width * height > ImageCodec::kMaxDecodedPixels) {
        return "too large: " + std::to_string(width) + "x" + std::to_string(height) +
               " to decode without a size cap";
    }
    return {};
}

std::string SizeText(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// For one axis: which source samples each output sample covers, and by how much.
struct Tap {
    int source;
    float weight;
};

std::vector<std::vector<Tap>> AreaTaps(int in, int out) {
    std::vector<std::vector<Tap>> taps(out);
    const double scale = static_cast<double>(in) / out;
    for (int o = 0; o < out; ++o) {
        const double a = o * scale;
        const double b = std::min<double>(in, (o + 1) * scale);
        for (int j = static_cast<int>(std::floor(a)); j < in && j < b; ++j) {
            const double w = std::min<double>(b, j + 1) - std::max<double>(a, j);
            if (w > 1e-9) taps[o].push_back(Tap{j, static_cast<float>(w / (b - a))});
        }
    }
    return taps;
}


struct SpngDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// Four floats handled as one (SSE on x86, plain code elsewhere): the reduction's four channels.
// Every lane does exactly the arithmetic the one-channel-at-a-time code did.
typedef float Float4 __attribute__((vector_size(16)));

// A byte of a pixel as a float (a table: faster than converting, and the same values).
struct ByteFloats {
    float v[256];
    ByteFloats() {
        for (int i = 0; i < 256; ++i) v[i] = static_cast<float>(i);
    }
};
const ByteFloats kByte;

// std::clamp(std::lround(v), 0, 255) without the library call, for the same results: halves
// round away from zero, and v minus its integer part is exact.
inline std::uint8_t ToByte(float v) {
    if (!(v > 0.f)) return 0;
    if (v >= 255.f) return 255;
    const int i = static_cast<int>(v);
    return static_cast<std::uint8_t>(i + (v - static_cast<float>(i) >= 0.5f ? 1 : 0));
}

// Takes source rows of RGBA8 (or RGB8, opaque), top to bottom, and builds the reduced image as
// they arrive: a horizontal area pass per row, then each row is spread over the (at most two)
// output rows it overlaps; an output row is written out as soon as its last source row has been
// seen.
class RowReducer {
public:
    // `onRow`, when given, sees every finished output row as it is appended.
    RowReducer(int inW, int inH, int outW, int outH,
               std::function<void(const std::uint8_t*)> onRow = nullptr)
        : inH_(inH), outW_(outW), outH_(outH), identity_(inW == outW && inH == outH),
          onRow_(std::move(onRow)) {
        out_.width = outW;
        out_.height = 0;
        // A photo brought under the display cap is a few MiB at most: reserved once rather than
        // grown (and copied) row by row. Bigger outputs still grow with the rows that arrive.
        const std::size_t outBytes = static_cast<std::size_t>(outW) * outH * 4;
        if (outBytes <= kReserveOutputBytes) out_.rgba.reserve(outBytes);
        if (identity_) {
            rowBytes_.resize(static_cast<std::size_t>(outW) * 4);
            return;
        }
        // The taps of one output sample cover consecutive source samples: kept as the first
        // source, the count and the weights, all in flat arrays.
        const std::vector<std::vector<Tap>> taps = AreaTaps(inW, outW);
        tapFirst_.resize(outW);
        tapStart_.resize(static_cast<std::size_t>(outW) + 1);
        for (int x = 0; x < outW; ++x) {
            tapFirst_[x] = taps[x].empty() ? 0 : taps[x].front().source;
            tapStart_[x] = static_cast<int>(tapWeight_.size());
            for (const Tap& t : taps[x]) tapWeight_.push_back(t.weight);
        }
        tapStart_[outW] = static_cast<int>(tapWeight_.size());
        scaleY_ = static_cast<double>(inH) / outH;
        line_.assign(static_cast<std::size_t>(outW), Float4{0, 0, 0, 0});
        for (auto& acc : acc_) acc.assign(static_cast<std::size_t>(outW), Float4{0, 0, 0, 0});
        rowBytes_.resize(static_cast<std::size_t>(outW) * 4);
    }

    void AddRow(const std::uint8_t* row) { Add<4>(row); }
    void AddRgbRow(const std::uint8_t* row) { Add<3>(row); }

    bool Complete() const { return out_.height == outH_; }

    Bitmap Take() {
        if (out_.rgba.capacity() > out_.rgba.size() + out_.rgba.size() / 4) out_.rgba.shrink_to_fit();
        return std::move(out_);
    }

private:
    template <int kChannels>
    void Add(const std::uint8_t* row) {
        if (sourceRow_ >= inH_) return;
        const int j = sourceRow_++;
        if (identity_) {
            if constexpr (kChannels == 4) {
                Append(row);
            } else {
                for (int x = 0; x < outW_; ++x) {
                    std::memcpy(&rowBytes_[static_cast<std::size_t>(x) * 4], row + static_cast<std::size_t>(x) * 3, 3);
                    rowBytes_[static_cast<std::size_t>(x) * 4 + 3] = 255;
                }
                Append(rowBytes_.data());
            }
            return;
        }
        const float* weights = tapWeight_.data();
        for (int x = 0; x < outW_; ++x) {
            Float4 sum = {0, 0, 0, 0};
            const std::uint8_t* p = row + static_cast<std::size_t>(tapFirst_[x]) * kChannels;
            for (int t = tapStart_[x]; t < tapStart_[x + 1]; ++t, p += kChannels) {
                const float wa = weights[t] * (kChannels == 4 ? kByte.v[p[3]] : 255.f);
                const Float4 px = {kByte.v[p[0]], kByte.v[p[1]], kByte.v[p[2]], 1.f};
                sum += wa * px;
            }
            line_[x] = sum;
        }
        const int first = std::min(outH_ - 1, static_cast<int>(std::floor(j / scaleY_)));
        for (int o = first; o <= first + 1 && o < outH_; ++o) {
            const double lo = o * scaleY_;
            const double hi = std::min<double>(inH_, (o + 1) * scaleY_);
            const double w = std::min<double>(hi, j + 1) - std::max<double>(lo, j);
            if (w <= 1e-9) continue;
            const float wf = static_cast<float>(w / (hi - lo));
            Float4* acc = acc_[o & 1].data();
            const Float4* line = line_.data();
            for (int x = 0; x < outW_; ++x) acc[x] += wf * line[x];
        }
        // Every output row whose range ends within the rows seen so far is complete.
        while (out_.height < outH_ &&
               (std::min<double>(inH_, (out_.height + 1) * scaleY_) <= sourceRow_ + 1e-9 ||
                sourceRow_ == inH_)) {
            Emit(acc_[out_.height & 1]);
        }
    }

    void Append(const std::uint8_t* row) {
        // Grows with the rows actually decoded, so a file that lies about its size fails early.
        out_.rgba.insert(out_.rgba.end(), row, row + static_cast<std::size_t>(outW_) * 4);
        ++out_.height;
        if (onRow_) onRow_(row);
    }

    void Emit(std::vector<Float4>& acc) {
        for (int x = 0; x < outW_; ++x) {
            const Float4 p = acc[x];
            std::uint8_t* d = &rowBytes_[static_cast<std::size_t>(x) * 4];
            if (p[3] > 0) {
                const Float4 c = p / p[3];
                d[0] = ToByte(c[0]);
                d[1] = ToByte(c[1]);
                d[2] = ToByte(c[2]);
            } else {
                d[0] = d[1] = d[2] = 0;
            }
            d[3] = ToByte(p[3]);
            acc[x] = Float4{0, 0, 0, 0};
        }
        Append(rowBytes_.data());
    }

    int inH_, outW_, outH_;
    bool identity_;
    std::function<void(const std::uint8_t*)> onRow_;
    int sourceRow_ = 0;
    double scaleY_ = 1;
    std::vector<int> tapFirst_, tapStart_;
    std::vector<float> tapWeight_;
    std::vector<Float4> line_;
    std::vector<Float4> acc_[2];
    std::vector<std::uint8_t> rowBytes_;
    Bitmap out_;
};

// Hands decoded rows from the calling thread to a worker that consumes them in order, through a
// small ring of row buffers: the decoder fills Slot(), Push() passes it on, Finish() waits for the
// last row. Each side sleeps only when the ring is full (or empty) and is woken a few rows later,
// not at every row. Without a worker (the browser build has no threads, small images are not
// worth one, or no thread could be started) Push() consumes the row at once.
class RowPipe {
public:
    RowPipe(std::size_t rowBytes, bool threaded, std::function<void(const std::uint8_t*)> consume)
        : consume_(std::move(consume)), rowBytes_(rowBytes) {
#ifndef __EMSCRIPTEN__
        if (threaded) {
            slots_ = std::clamp<std::size_t>((512u << 10) / std::max<std::size_t>(rowBytes, 1), 4, 32);
            batch_ = slots_ / 4;
            ring_.resize(slots_ * rowBytes);
            try {
                worker_ = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                slots_ = 1;
            }
        }
#else
        (void)threaded;
#endif
        if (slots_ == 1) ring_.assign(rowBytes_, 0);
    }
    RowPipe(const RowPipe&) = delete;
    RowPipe& operator=(const RowPipe&) = delete;

    // Stops the worker; rows it has not taken yet are dropped (the decode failed).
    ~RowPipe() {
#ifndef __EMSCRIPTEN__
        EndWorker(stop_);
#endif
    }

    // Where the next row goes: waits while every buffer of the ring is still in use.
    std::uint8_t* Slot() {
#ifndef __EMSCRIPTEN__
        if (worker_.joinable()) {
            std::unique_lock<std::mutex> lock(mutex_);
            if (pushed_ - taken_ == slots_) {
                producerWaiting_ = true;
                slotFree_.wait(lock, [this] { return pushed_ - taken_ < slots_; });
                producerWaiting_ = false;
            }
            return &ring_[(pushed_ % slots_) * rowBytes_];
        }
#endif
        return ring_.data();
    }

    void Push() {
#ifndef __EMSCRIPTEN__
        if (worker_.joinable()) {
            bool wake = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++pushed_;
                wake = consumerWaiting_ && pushed_ - taken_ >= batch_;
            }
            if (wake) rowReady_.notify_one();
            return;
        }
#endif
        consume_(ring_.data());
    }

    // Waits until the worker has consumed every row pushed.
    void Finish() {
#ifndef __EMSCRIPTEN__
        EndWorker(finished_);
#endif
    }

private:
#ifndef __EMSCRIPTEN__
    // Raises the worker's flag (stop_: drop what is left, finished_: take every row first) and
    // waits for the worker to end.
    void EndWorker(bool& flag) {
        if (!worker_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            flag = true;
        }
        rowReady_.notify_one();
        worker_.join();
    }
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (pushed_ == taken_ && !finished_ && !stop_) {
                consumerWaiting_ = true;
                rowReady_.wait(lock, [this] {
                    return pushed_ - taken_ >= batch_ || finished_ || stop_;
                });
                consumerWaiting_ = false;
            }
            if (stop_ || pushed_ == taken_) return;  // stopped, or finished with nothing left
            const std::size_t at = (taken_ % slots_) * rowBytes_;
            lock.unlock();
            consume_(&ring_[at]);
            lock.lock();
            ++taken_;
            if (producerWaiting_ && slots_ - (pushed_ - taken_) >= batch_) slotFree_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable rowReady_, slotFree_;
    std::thread worker_;
    std::size_t pushed_ = 0, taken_ = 0, batch_ = 1;
    bool producerWaiting_ = false, consumerWaiting_ = false, finished_ = false, stop_ = false;
#endif
    std::function<void(const std::uint8_t*)> consume_;
    std::size_t rowBytes_;
    std::size_t slots_ = 1;
    std::vector<std::uint8_t> ring_;
};

// RGBA8 rows in, a PNG file in memory out: the one encoder of ImageCodec, so a photo encoded
// while it is decoded gives the same bytes as EncodePng of the decoded pixels. Failures log one
// error line and leave Finish() empty.
class PngRowEncoder {
public:
    bool Start(int width, int height) {
        ctx_.reset(spng_ctx_new(SPNG_CTX_ENCODER));
        if (!ctx_) return Fail("could not start the encoder");
        width_ = width;
        spng_set_option(ctx_.get(), SPNG_ENCODE_TO_BUFFER, 1);
        // Photos are encoded while a player waits for the one picked: the "up" filter with a
        // moderate zlib level is about four times faster than trying every filter at level 6,
        // for files only a few per cent larger.
        spng_set_option(ctx_.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
        spng_set_option(ctx_.get(), SPNG_IMG_COMPRESSION_LEVEL, 3);
        spng_set_option(ctx_.get(), SPNG_IMG_COMPRESSION_STRATEGY, Z_FILTERED);
        spng_ihdr ihdr{};
        ihdr.width = static_cast<std::uint32_t>(width);
        ihdr.height = static_cast<std::uint32_t>(height);
        ihdr.bit_depth = 8;
        ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
        if (int rc = spng_set_ihdr(ctx_.get(), &ihdr); rc != 0) return Fail(spng_strerror(rc));
        if (int rc = spng_encode_image(ctx_.get(), nullptr, 0, SPNG_FMT_PNG,
                                       SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
            rc != 0) {
            return Fail(spng_strerror(rc));
        }
        return true;
    }

    void AddRow(const std::uint8_t* rgba) {
        if (!ctx_ || done_) return;
        const int rc = spng_encode_row(ctx_.get(), rgba, static_cast<std::size_t>(width_) * 4);
        if (rc == SPNG_EOI) {
            done_ = true;
        } else if (rc != 0) {
            Fail(spng_strerror(rc));
        }
    }

    std::vector<std::uint8_t> Finish() {
        if (!ctx_) return {};
        if (!done_) {
            Fail("rows missing");
            return {};
        }
        std::size_t length = 0;
        int rc = 0;
        void* buffer = spng_get_png_buffer(ctx_.get(), &length, &rc);
        ctx_.reset();
        if (!buffer) {
            Fail(spng_strerror(rc));
            return {};
        }
        const auto* data = static_cast<const std::uint8_t*>(buffer);
        std::vector<std::uint8_t> out(data, data + length);
        std::free(buffer);
        return out;
    }

private:
    bool Fail(const std::string& why) {
        Log::Error("PNG encode failed: " + why);
        ctx_.reset();
        return false;
    }

    std::unique_ptr<spng_ctx, SpngDeleter> ctx_;
    int width_ = 0;
    bool done_ = false;
};

// The EXIF orientation (1..8) in a TIFF block ("II*\0" or "MM\0*" ...); 1 when absent or odd.
int ExifOrientation(const std::uint8_t* tiff, std::size_t length) {
    if (!tiff || length < 8) return 1;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? tiff[at] | (tiff[at + 1] << 8) : (tiff[at] << 8) | tiff[at + 1];
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? u16(at) | (u16(at + 2) << 16) : (u16(at) << 16) | u16(at + 2);
    };
    if (u16(2) != 42) return 1;
    const std::size_t ifd = u32(4);
    if (ifd > length || length - ifd < 2) return 1;
    const std::uint32_t entries = u16(ifd);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t e = ifd + 2 + static_cast<std::size_t>(i) * 12;
        if (e + 12 > length) break;
        if (u16(e) == 0x0112) {
            const std::uint32_t value = u16(e + 8);
            return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
    }
    return 1;
}

// Turns a stored image the way its EXIF orientation says, so it shows as it was taken.
Bitmap Orient(Bitmap in, int orientation) {
    if (orientation <= 1 || orientation > 8) return in;
    const int w = in.width, h = in.height;
    const bool swap = orientation >= 5;
    Bitmap out;
    out.width = swap ? h : w;
    out.height = swap ? w : h;
    out.rgba.resize(in.rgba.size());
    const std::uint8_t* src = in.rgba.data();
    std::uint8_t* dst = out.rgba.data();
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
                case 2: sx = w - 1 - x; break;
                case 3: sx = w - 1 - x; sy = h - 1 - y; break;
                case 4: sy = h - 1 - y; break;
                case 5: sx = y; sy = x; break;
                case 6: sx = y; sy = h - 1 - x; break;
                case 7: sx = w - 1 - y; sy = h - 1 - x; break;
                case 8: sx = w - 1 - y; sy = x; break;
                default: break;
            }
            std::memcpy(dst + (static_cast<std::size_t>(y) * out.width + x) * 4,
                        src + (static_cast<std::size_t>(sy) * w + sx) * 4, 4);
        }
    }
    return out;
}

// Where the compressed bytes come from: memory, or a file streamed from disk; and the caller's
// view of the decode, when it runs on a worker.
struct Source {
    std::span<const std::uint8_t> bytes;
    std::FILE* file = nullptr;
    std::uint64_t size = 0;  // bytes available in all
    DecodeControl* control = nullptr;
    mutable bool cancelled = false;

    // Reports how far the decode is, and whether it should stop (then `cancelled` is set).
    bool Continue(double done) const {
        if (!control) return true;
        control->progress.store(static_cast<float>(std::clamp(done, 0.0, 1.0)), std::memory_order_relaxed);
        if (control->cancel.load(std::memory_order_relaxed)) cancelled = true;
        return !cancelled;
    }
};

// The PNG of the decoded image, when the caller wants one. A decoder that encodes the rows as
// they come out sets `made` (the bytes stay empty if the encoder failed: it has logged why);
// otherwise the finished image is encoded.
struct PngRequest {
    std::vector<std::uint8_t>* out = nullptr;
    bool made = false;
};

// The worker's half of a decode: every decoded row goes into the reduction and, when a PNG was
// asked for, every reduced row into the encoder. `encode` false, or an encoder that could not
// start, encodes nothing.
class ReduceAndEncode {
public:
    ReduceAndEncode(int inW, int inH, int outW, int outH, bool encode)
        : tried_(encode && !TooManyPixels(static_cast<std::uint64_t>(outW), static_cast<std::uint64_t>(outH))),
          encoding_(tried_ && encoder_.Start(outW, outH)),
          reducer_(inW, inH, outW, outH, encoding_ ? std::function<void(const std::uint8_t*)>(
                                                         [this](const std::uint8_t* row) { encoder_.AddRow(row); })
                                                   : nullptr) {}
    ReduceAndEncode(const ReduceAndEncode&) = delete;
    ReduceAndEncode& operator=(const ReduceAndEncode&) = delete;
    void AddRow(const std::uint8_t* row) { reducer_.AddRow(row); }
    void AddRgbRow(const std::uint8_t* row) { reducer_.AddRgbRow(row); }
    bool Complete() const { return reducer_.Complete(); }
    // The image, and the PNG into `png` when this encoded one and the image needs no turning.
    Bitmap Take(PngRequest& png, int orientation) {
        if (tried_ && orientation <= 1 && png.out) {
            *png.out = encoding_ ? encoder_.Finish() : std::vector<std::uint8_t>();
            png.made = true;
        }
        return reducer_.Take();
    }

private:
    bool tried_;
    PngRowEncoder encoder_;
    bool encoding_;
    RowReducer reducer_;
};

struct JpegFailure {
    jpeg_error_mgr mgr;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    std::string* message;
    const Source* source;
    int orientation = 1;
    bool sawExif = false;
    // The EXIF block being read. Kept here, not in ReadApp1: a short file's fake end marker
    // jumps out of the marker reader, and what lives in the jumped-over frame is never freed.
    std::vector<std::uint8_t> exif;
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) {
    auto* f = reinterpret_cast<JpegFailure*>(cinfo->err);
    char text[JMSG_LENGTH_MAX] = {};
    cinfo->err->format_message(cinfo, text);
    *f->message = std::string("corrupt JPEG: ") + text;
    std::longjmp(f->jump, 1);
}

// Warnings (a truncated stream, corrupt data) stop decoding: a half-grey photo is not a photo.
void JpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0) JpegFail(cinfo);
}

void JpegProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto* f = reinterpret_cast<JpegFailure*>(cinfo->err);
    if (d->input_scan_number > kMaxJpegScans) {
        *f->message = "corrupt JPEG: more than " + std::to_string(kMaxJpegScans) + " scans";
        std::longjmp(f->jump, 1);
    }
    // A multi-scan file is read whole inside jpeg_start_decompress: its passes are the progress
    // (the first half; the rows that follow are the second).
    const jpeg_progress_mgr* p = cinfo->progress;
    if (d->output_scanline > 0 || p->total_passes <= 0) return;
    const double pass = p->pass_limit > 0 ? static_cast<double>(p->pass_counter) / p->pass_limit : 0.0;
    if (!f->source->Continue(0.5 * (p->completed_passes + pass) / p->total_passes)) {
        *f->message = "cancelled";
        std::longjmp(f->jump, 1);
    }
}

// Reads one byte of a marker through the data source (which never suspends: memory and stdio
// sources end a short stream with a fake end marker, and its warning stops the decode).
int JpegByte(j_decompress_ptr cinfo) {
    jpeg_source_mgr* src = cinfo->src;
    if (src->bytes_in_buffer == 0) src->fill_input_buffer(cinfo);
    --src->bytes_in_buffer;
    return *src->next_input_byte++;
}

// APP1 markers: the first one holding EXIF is read (up to kMaxExifBytes) for its orientation;
// the rest of it, and every other APP1 (XMP, or a crafted file's hundred thousand empty ones),
// is skipped. Nothing is kept, so each marker costs only its own bytes.
boolean ReadApp1(j_decompress_ptr cinfo) {
    auto* f = reinterpret_cast<JpegFailure*>(cinfo->err);
    const int hi = JpegByte(cinfo);
    const int lo = JpegByte(cinfo);
    long left = ((hi << 8) | lo) - 2;
    if (left > 0 && !f->sawExif) {
        std::uint8_t head[6];
        long got = 0;
        for (; got < left && got < 6; ++got) head[got] = static_cast<std::uint8_t>(JpegByte(cinfo));
        left -= got;
        if (got == 6 && std::memcmp(head, "Exif\0\0", 6) == 0) {
            f->sawExif = true;
            f->exif.resize(static_cast<std::size_t>(std::min<long>(left, kMaxExifBytes)));
            for (auto& b : f->exif) b = static_cast<std::uint8_t>(JpegByte(cinfo));
            left -= static_cast<long>(f->exif.size());
            f->orientation = ExifOrientation(f->exif.data(), f->exif.size());
        }
    }
    if (left > 0) cinfo->src->skip_input_data(cinfo, left);
    return TRUE;
}

// What libjpeg holds for the whole image of a multi-scan file: a block of 64 coefficients
// (128 bytes) per 8 x 8 samples of each component, rounded up to whole MCUs.
std::uint64_t JpegCoefficientBytes(const jpeg_decompress_struct& cinfo) {
    std::uint64_t bytes = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        const std::uint64_t h = std::max(1, c.h_samp_factor), v = std::max(1, c.v_samp_factor);
        const std::uint64_t w = (c.width_in_blocks + h - 1) / h * h;
        const std::uint64_t rows = (c.height_in_blocks + v - 1) / v * v;
        bytes += w * rows * sizeof(JBLOCK);
    }
    return bytes;
}

struct JpegGuard {
    jpeg_decompress_struct* cinfo;
    bool created = false;
    ~JpegGuard() {
        if (created) jpeg_destroy_decompress(cinfo);
    }
};

// The DCT scale (1/8, 1/4, 1/2 or 1) that brings the longer side just to or above the cap: the
// scales libjpeg-turbo runs with SIMD; the area reduction does the rest.
unsigned JpegScale(std::uint64_t longer, int maxSize) {
    if (maxSize <= 0 || longer <= static_cast<std::uint64_t>(maxSize)) return 8;
    for (unsigned m : {1u, 2u, 4u})
        if ((longer * m + 7) / 8 >= static_cast<std::uint64_t>(maxSize)) return m;
    return 8;
}

std::optional<Bitmap> DecodeJpeg(const Source& source, int maxSize, PngRequest& png,
                                 std::string& error) {
    jpeg_decompress_struct cinfo{};
    JpegFailure failure{};
    JpegGuard guard{&cinfo};
    // Declared before the setjmp so that a failure's return destroys them: the pipe last made is
    // first gone, stopping its worker before the reduction it feeds.
    std::optional<ReduceAndEncode> reducer;
    std::optional<RowPipe> pipe;
    // Set after setjmp and read only on the normal path; volatile keeps the compiler honest.
    volatile int orientation = 1;
    volatile bool cmyk = false;
    volatile bool inverted = false;
    cinfo.err = jpeg_std_error(&failure.mgr);
    failure.mgr.error_exit = JpegFail;
    failure.mgr.emit_message = JpegMessage;
    failure.message = &error;
    failure.source = &source;
    failure.progress.progress_monitor = JpegProgress;
    if (setjmp(failure.jump)) return std::nullopt;  // error says why; the guard cleans up

    jpeg_create_decompress(&cinfo);
    guard.created = true;
    cinfo.progress = &failure.progress;
    cinfo.mem->max_memory_to_use = JpegWorkMemory();
    if (source.file) {
        jpeg_stdio_src(&cinfo, source.file);
    } else {
        jpeg_mem_src(&cinfo, source.bytes.data(), static_cast<unsigned long>(source.bytes.size()));
    }
    jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 1, ReadApp1);
    jpeg_read_header(&cinfo, TRUE);

    const std::uint64_t width = cinfo.image_width, height = cinfo.image_height;
    if (std::string problem = SizeProblem(width, height, maxSize); !problem.empty()) {
        error = "JPEG " + problem;
        return std::nullopt;
    }
    // A progressive file keeps coefficients for the whole image while it reads; every block needs
    // at least one bit of data, so a file too short for its claimed size is refused up front.
    if (cinfo.progressive_mode && source.size * 8 < ((width + 7) / 8) * ((height + 7) / 8)) {
        error = "corrupt JPEG: " + std::to_string(source.size) + " bytes cannot hold " +
                SizeText(width, height);
        return std::nullopt;
    }
    if (jpeg_has_multiple_scans(&cinfo)) {
        const std::uint64_t coefficients = JpegCoefficientBytes(cinfo);
        if (coefficients > ImageCodec::WholeImageBudget()) {
            error = std::string(cinfo.progressive_mode ? "progressive" : "multi-scan") + " JPEG " +
                    SizeText(width, height) + " too large: it needs " + std::to_string(coefficients >> 20) +
                    " MiB to decode (at most " + std::to_string(ImageCodec::WholeImageBudget() >> 20) + " MiB)";
            return std::nullopt;
        }
    }
    orientation = failure.orientation;
    cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    inverted = cinfo.saw_Adobe_marker;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.scale_num = JpegScale(std::max(width, height), maxSize);
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);

    const int decodedW = static_cast<int>(cinfo.output_width);
    const int decodedH = static_cast<int>(cinfo.output_height);
    int outW = 0, outH = 0;
    ImageCodec::FitSize(static_cast<int>(width), static_cast<int>(height), maxSize, outW, outH);
    outW = std::min(outW, decodedW);
    outH = std::min(outH, decodedH);
    reducer.emplace(decodedW, decodedH, outW, outH, png.out && orientation <= 1);
    const std::size_t rowBytes = static_cast<std::size_t>(decodedW) * 4;
    pipe.emplace(rowBytes, static_cast<std::uint64_t>(decodedW) * decodedH >= kWorkerPixels,
                 [&reducer](const std::uint8_t* row) { reducer->AddRow(row); });
    const bool multiScan = jpeg_has_multiple_scans(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        const double rows = static_cast<double>(cinfo.output_scanline) / decodedH;
        if ((cinfo.output_scanline & 15) == 0 && !source.Continue(multiScan ? 0.5 + 0.5 * rows : rows)) {
            error = "cancelled";
            return std::nullopt;
        }
        std::uint8_t* line = pipe->Slot();
        JSAMPROW row = line;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            error = "corrupt JPEG: data ended early";
            return std::nullopt;
        }
        if (cmyk) {
            // Adobe files store inverted ink amounts (255 = none); others store plain ones.
            for (std::size_t i = 0; i < rowBytes; i += 4) {
                int c = line[i], m = line[i + 1], y = line[i + 2], k = line[i + 3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    y = 255 - y;
                    k = 255 - k;
                }
                line[i] = static_cast<std::uint8_t>((c * k + 127) / 255);
                line[i + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
                line[i + 2] = static_cast<std::uint8_t>((y * k + 127) / 255);
                line[i + 3] = 255;
            }
        }
        pipe->Push();
    }
    jpeg_finish_decompress(&cinfo);
    pipe->Finish();
    if (!reducer->Complete()) {
        error = "corrupt JPEG: data ended early";
        return std::nullopt;
    }
    return Orient(reducer->Take(png, orientation), orientation);
}

// The EXIF orientation of a decoded PNG's eXIf chunk; 1 without one.
int PngOrientation(spng_ctx* ctx) {
    spng_exif exif{};
    if (spng_get_exif(ctx, &exif) != 0) return 1;
    return ExifOrientation(reinterpret_cast<const std::uint8_t*>(exif.data), exif.length);
}

int ReadPngStream(spng_ctx*, void* user, void* dest, std::size_t length) {
    auto* file = static_cast<std::FILE*>(user);
    const std::size_t got = std::fread(dest, 1, length, file);
    if (got == length) return 0;
    return std::ferror(file) ? SPNG_IO_ERROR : SPNG_IO_EOF;
}

std::optional<Bitmap> DecodePng(const Source& source, int maxSize, PngRequest& png,
                                std::string& error) {
    std::unique_ptr<spng_ctx, SpngDeleter> ctx(spng_ctx_new(0));
    if (!ctx) {
        error = "could not start the PNG decoder";
        return std::nullopt;
    }
    spng_set_image_limits(ctx.get(), ImageCodec::kMaxSide, ImageCodec::kMaxSide);
    spng_set_chunk_limits(ctx.get(), 16u << 20, 64u << 20);
    if (source.file) {
        spng_set_png_stream(ctx.get(), &ReadPngStream, source.file);
    } else {
        spng_set_png_buffer(ctx.get(), source.bytes.data(), source.bytes.size());
    }
    spng_ihdr ihdr{};
    if (int rc = spng_get_ihdr(ctx.get(), &ihdr); rc != 0) {
        error = std::string("bad PNG header: ") + spng_strerror(rc);
        return std::nullopt;
    }
    if (std::string problem = SizeProblem(ihdr.width, ihdr.height, maxSize); !problem.empty()) {
        error = "PNG " + problem;
        return std::nullopt;
    }
    const int width = static_cast<int>(ihdr.width), height = static_cast<int>(ihdr.height);
    int outW = 0, outH = 0;
    ImageCodec::FitSize(width, height, maxSize, outW, outH);
    Bitmap image;
    if (ihdr.interlace_method != 0) {
        // Interlaced rows arrive pass by pass: decoded whole, then reduced.
        if (static_cast<std::uint64_t>(width) * height > MaxInterlacedPixels()) {
            error = "interlaced PNG too large: " + SizeText(width, height) + " needs more than " +
                    std::to_string(ImageCodec::WholeImageBudget() >> 20) + " MiB to decode";
            return std::nullopt;
        }
        std::size_t size = 0;
        if (int rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size); rc != 0) {
            error = std::string("unsupported PNG: ") + spng_strerror(rc);
            return std::nullopt;
        }
        Bitmap full;
        full.width = width;
        full.height = height;
        full.rgba.resize(size);
        if (int rc = spng_decode_image(ctx.get(), full.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
            rc != 0) {
            error = std::string("corrupt PNG: ") + spng_strerror(rc);
            return std::nullopt;
        }
        image = maxSize > 0 ? ImageCodec::Downscale(full, maxSize) : std::move(full);
    } else {
        // 8-bit RGB with no transparent colour is read as stored and widened on the worker, so
        // the decoding thread does less.
        spng_trns trns{};
        const bool rgb = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR && ihdr.bit_depth == 8 &&
                         spng_get_trns(ctx.get(), &trns) == SPNG_ECHUNKAVAIL;
        if (int rc = rgb ? spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE)
                         : spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8,
                                             SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
            rc != 0) {
            error = std::string("unsupported PNG: ") + spng_strerror(rc);
            return std::nullopt;
        }
        // The PNG is encoded as the rows come; an eXIf chunk may still turn up after the image
        // data, and then the turned image is encoded afresh.
        ReduceAndEncode reducer(width, height, outW, outH, png.out != nullptr);
        const std::size_t rowBytes = static_cast<std::size_t>(width) * (rgb ? 3 : 4);
        RowPipe pipe(rowBytes, static_cast<std::uint64_t>(width) * height >= kWorkerPixels,
                     [&reducer, rgb](const std::uint8_t* row) {
                         if (rgb) {
                             reducer.AddRgbRow(row);
                         } else {
                             reducer.AddRow(row);
                         }
                     });
        for (int y = 0;; ++y) {
            if ((y & 15) == 0 && !source.Continue(static_cast<double>(y) / height)) {
                error = "cancelled";
                return std::nullopt;
            }
            const int rc = spng_decode_row(ctx.get(), pipe.Slot(), rowBytes);
            if (rc != 0 && rc != SPNG_EOI) {
                error = std::string("corrupt PNG: ") + spng_strerror(rc);
                return std::nullopt;
            }
            pipe.Push();
            if (rc == SPNG_EOI) break;
        }
        pipe.Finish();
        if (!reducer.Complete()) {
            error = "corrupt PNG: image data ended early";
            return std::nullopt;
        }
        const int orientation = PngOrientation(ctx.get());
        return Orient(reducer.Take(png, orientation), orientation);
    }
    const int orientation = PngOrientation(ctx.get());
    return Orient(std::move(image), orientation);
}

#if defined(KEMORA_HAVE_WEBP) || defined(KEMORA_HAVE_HEIF)
// Reads up to `length` bytes at `offset` of the source; how many were read.
std::size_t ReadAt(const Source& source, std::uint64_t offset, std::uint8_t* out, std::size_t length) {
    if (offset >= source.size) return 0;
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, source.size - offset));
    if (length == 0) return 0;
    if (!source.file) {
        std::memcpy(out, source.bytes.data() + offset, length);
        return length;
    }
    if (fseeko(source.file, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
    return std::fread(out, 1, length, source.file);
}

#endif

#ifdef KEMORA_HAVE_WEBP
std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The EXIF orientation of an extended WebP file: its chunks are walked (headers only, a bounded
// number of them) to the EXIF chunk, whose first kMaxExifBytes are read. 1 without one.
int WebpOrientation(const Source& source) {
    std::uint8_t head[8];
    std::uint64_t at = 12;
    for (int chunks = 0; chunks < 1024 && ReadAt(source, at, head, 8) == 8; ++chunks) {
        const std::uint32_t length = Le32(head + 4);
        if (std::memcmp(head, "EXIF", 4) == 0) {
            std::vector<std::uint8_t> exif(std::min<std::size_t>(length, kMaxExifBytes));
            exif.resize(ReadAt(source, at + 8, exif.data(), exif.size()));
            // Some writers put JPEG's "Exif\0\0" before the TIFF block.
            const std::size_t skip = exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0 ? 6 : 0;
            return ExifOrientation(exif.data() + skip, exif.size() - skip);
        }
        at += 8 + static_cast<std::uint64_t>(length) + (length & 1);
    }
    return 1;
}

std::optional<Bitmap> DecodeWebp(const Source& source, int maxSize, std::string& error) {
    constexpr std::size_t kChunk = 256u << 10;
    std::vector<std::uint8_t> chunk(kChunk);
    const std::size_t first = ReadAt(source, 0, chunk.data(), chunk.size());
    WebPBitstreamFeatures features{};
    if (VP8StatusCode rc = WebPGetFeatures(chunk.data(), first, &features); rc != VP8_STATUS_OK) {
        error = "corrupt WebP: no readable header (status " + std::to_string(static_cast<int>(rc)) + ")";
        return std::nullopt;
    }
    if (features.has_animation) {
        error = "animated WebP is not a photo";
        return std::nullopt;
    }
    const std::uint64_t width = static_cast<std::uint64_t>(features.width);
    const std::uint64_t height = static_cast<std::uint64_t>(features.height);
    if (std::string problem = SizeProblem(width, height, maxSize); !problem.empty()) {
        error = "WebP " + problem;
        return std::nullopt;
    }
    // A lossless file is decoded into a whole ARGB image before it is scaled; a lossy one with
    // transparency keeps a whole alpha plane.
    const std::uint64_t whole = features.format == 2 ? width * height * 4 : features.has_alpha ? width * height : 0;
    if (whole > ImageCodec::WholeImageBudget()) {
        error = std::string(features.format == 2 ? "lossless" : "transparent") + " WebP " + SizeText(width, height) +
                " too large: it needs " + std::to_string(whole >> 20) + " MiB to decode (at most " +
                std::to_string(ImageCodec::WholeImageBudget() >> 20) + " MiB)";
        return std::nullopt;
    }
    int outW = 0, outH = 0;
    ImageCodec::FitSize(features.width, features.height, maxSize, outW, outH);
    Bitmap out;
    out.width = outW;
    out.height = outH;
    out.rgba.resize(static_cast<std::size_t>(outW) * outH * 4);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        error = "could not start the WebP decoder";
        return std::nullopt;
    }
    if (outW != features.width || outH != features.height) {
        // libwebp's own area scaler, fed row by row: the full-size picture is never made.
        config.options.use_scaling = 1;
        config.options.scaled_width = outW;
        config.options.scaled_height = outH;
    }
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.rgba.data();
    config.output.u.RGBA.stride = outW * 4;
    config.output.u.RGBA.size = out.rgba.size();
    std::unique_ptr<WebPIDecoder, void (*)(WebPIDecoder*)> decoder(WebPIDecode(nullptr, 0, &config), &WebPIDelete);
    if (!decoder) {
        error = "could not start the WebP decoder";
        return std::nullopt;
    }
    std::uint64_t fed = 0;
    std::size_t length = first;
    VP8StatusCode rc = VP8_STATUS_SUSPENDED;
    while (length > 0) {
        rc = WebPIAppend(decoder.get(), chunk.data(), length);
        fed += length;
        if (rc != VP8_STATUS_SUSPENDED) break;
        if (!source.Continue(static_cast<double>(fed) / source.size)) {
            error = "cancelled";
            return std::nullopt;
        }
        length = ReadAt(source, fed, chunk.data(), chunk.size());
    }
    if (rc == VP8_STATUS_SUSPENDED) {
        error = "corrupt WebP: data ended early";
        return std::nullopt;
    }
    if (rc != VP8_STATUS_OK) {
        error = "corrupt WebP: decoding failed (status " + std::to_string(static_cast<int>(rc)) + ")";
        return std::nullopt;
    }
    decoder.reset();
    return Orient(std::move(out), WebpOrientation(source));
}
#endif

#ifdef KEMORA_HAVE_HEIF
// libheif reads a file through these, so the file is read as its boxes are needed.
struct HeifInput {
    std::FILE* file;
    std::uint64_t size;
};

int64_t HeifPosition(void* user) { return ftello(static_cast<HeifInput*>(user)->file); }
int HeifRead(void* data, size_t size, void* user) {
    return std::fread(data, 1, size, static_cast<HeifInput*>(user)->file) == size ? 0 : -1;
}
int HeifSeek(int64_t position, void* user) {
    return fseeko(static_cast<HeifInput*>(user)->file, static_cast<off_t>(position), SEEK_SET) == 0 ? 0 : -1;
}
heif_reader_grow_status HeifWait(int64_t target, void* user) {
    return static_cast<std::uint64_t>(target) <= static_cast<HeifInput*>(user)->size
               ? heif_reader_grow_status_size_reached
               : heif_reader_grow_status_size_beyond_eof;
}

void HeifOnProgress(heif_progress_step, int progress, void* user) {
    auto* p = static_cast<std::pair<const Source*, int>*>(user);
    if (p->second > 0) p->first->Continue(0.8 * progress / p->second);
}
void HeifStartProgress(heif_progress_step, int max, void* user) {
    static_cast<std::pair<const Source*, int>*>(user)->second = max;
}

// libheif's AV1 decoder (dav1d) sizes its thread pool from the calling thread's CPUs, and with
// more than one it keeps a second set of picture buffers: a 12 MP AVIF then peaks near 110 MiB
// instead of 64. The decode runs pinned to the CPU it is on (off the main thread, as every photo
// pick is), and the thread gets its CPUs back afterwards.
class OneCpuForAv1 {
public:
    explicit OneCpuForAv1(bool pin) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
        if (!pin || pthread_getaffinity_np(pthread_self(), sizeof saved_, &saved_) != 0) return;
        const int cpu = sched_getcpu();
        if (cpu < 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pinned_ = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
#else
        (void)pin;
#endif
    }
    ~OneCpuForAv1() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
        if (pinned_) pthread_setaffinity_np(pthread_self(), sizeof saved_, &saved_);
#endif
    }
    OneCpuForAv1(const OneCpuForAv1&) = delete;
    OneCpuForAv1& operator=(const OneCpuForAv1&) = delete;

private:
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    cpu_set_t saved_{};
    bool pinned_ = false;
#endif
};

// Every picture size a HEIF/AVIF file declares, read from its boxes before libheif sees it:
// each image's "ispe" (tiles, thumbnails and alpha planes included) and the canvas of each grid
// and overlay item (stored in the item's data, which libheif allocates whole before it checks
// anything else). The largest is what a decode may have to hold at once; 0 when the boxes
// cannot be read (libheif then refuses the file itself).
class HeifSizes {
public:
    explicit HeifSizes(const Source& source) : source_(source) {}

    // The largest declared picture, in pixels; `why` set when the boxes are not readable.
    std::uint64_t Largest(std::string& why) {
        std::uint64_t at = 0;
        std::uint8_t head[16];
        for (int boxes = 0; boxes < 64 && ReadAt(source_, at, head, 16) >= 8; ++boxes) {
            std::uint64_t size = Be32(head);
            std::size_t header = 8;
            if (size == 1) {
                size = (std::uint64_t(Be32(head + 8)) << 32) | Be32(head + 12);
                header = 16;
            } else if (size == 0) {
                size = source_.size - at;
            }
            if (size < header || size > source_.size - at) break;
            if (std::memcmp(head + 4, "meta", 4) == 0) {
                if (size > kMaxMetaBytes) {
                    why = "its item table is larger than " + std::to_string(kMaxMetaBytes >> 20) + " MiB";
                    return 0;
                }
                meta_.resize(static_cast<std::size_t>(size - header));
                if (ReadAt(source_, at + header, meta_.data(), meta_.size()) != meta_.size()) return 0;
                const std::uint64_t largest = FromMeta();
                why = why_;
                return largest;
            }
            at += size;
        }
        return 0;
    }

private:
    static constexpr std::uint64_t kMaxMetaBytes = 4u << 20;

    static std::uint32_t Be32(const std::uint8_t* p) {
        return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    }
    // A big-endian number of `bytes` (0, 2, 4 or 8) at `at` of `data`, moving `at` on.
    static bool Number(const std::vector<std::uint8_t>& data, std::size_t& at, int bytes, std::uint64_t& out) {
        out = 0;
        if (bytes < 0 || at + static_cast<std::size_t>(bytes) > data.size()) return false;
        for (int i = 0; i < bytes; ++i) out = (out << 8) | data[at++];
        return true;
    }

    struct Box {
        std::size_t body, end;  // the payload, within the parent's bytes
        char type[5];
    };
    // The child boxes of data[from, to).
    static std::vector<Box> Children(const std::vector<std::uint8_t>& data, std::size_t from, std::size_t to) {
        std::vector<Box> out;
        while (from + 8 <= to && out.size() < 4096) {
            const std::size_t size = Be32(&data[from]);
            if (size < 8 || size > to - from) break;
            Box b{from + 8, from + size, {}};
            std::memcpy(b.type, &data[from + 4], 4);
            b.type[4] = 0;
            out.push_back(b);
            from += size;
        }
        return out;
    }

    std::uint64_t FromMeta() {
        std::uint64_t largest = 0;
        // meta is a full box: version and flags first.
        const std::vector<Box> boxes = Children(meta_, 4, meta_.size());
        std::vector<std::uint32_t> derived;  // grid and overlay items
        const Box* iloc = nullptr;
        const Box* idat = nullptr;
        for (const Box& b : boxes) {
            if (std::strcmp(b.type, "iinf") == 0 && b.body + 4 <= b.end) {
                const int entryBytes = meta_[b.body] == 0 ? 2 : 4;
                for (const Box& e : Children(meta_, b.body + 4 + static_cast<std::size_t>(entryBytes), b.end)) {
                    if (std::strcmp(e.type, "infe") != 0 || e.body + 4 > e.end) continue;
                    const int version = meta_[e.body];
                    if (version < 2) continue;
                    std::size_t at = e.body + 4;
                    std::uint64_t id = 0, protection = 0;
                    if (!Number(meta_, at, version == 2 ? 2 : 4, id) || !Number(meta_, at, 2, protection) ||
                        at + 4 > e.end)
                        continue;
                    if (std::memcmp(&meta_[at], "grid", 4) == 0 || std::memcmp(&meta_[at], "iovl", 4) == 0)
                        derived.push_back(static_cast<std::uint32_t>(id));
                }
            } else if (std::strcmp(b.type, "iprp") == 0) {
                for (const Box& c : Children(meta_, b.body, b.end)) {
                    if (std::strcmp(c.type, "ipco") != 0) continue;
                    for (const Box& p : Children(meta_, c.body, c.end)) {
                        if (std::strcmp(p.type, "hvcC") == 0) largest = std::max(largest, HevcPictures(p));
                        if (std::strcmp(p.type, "ispe") != 0 || p.body + 12 > p.end) continue;
                        largest = std::max<std::uint64_t>(
                            largest, std::uint64_t(Be32(&meta_[p.body + 4])) * Be32(&meta_[p.body + 8]));
                    }
                }
            } else if (std::strcmp(b.type, "iloc") == 0) {
                iloc = &b;
            } else if (std::strcmp(b.type, "idat") == 0) {
                idat = &b;
            }
        }
        if (iloc) largest = std::max(largest, WalkItems(*iloc, idat, derived));
        return largest;
    }

    // Reads bits of a NAL unit's payload (emulation-prevention bytes dropped).
    class Bits {
    public:
        Bits(const std::uint8_t* data, std::size_t size) {
            for (std::size_t i = 0; i < size; ++i) {
                if (i >= 2 && data[i] == 3 && data[i - 1] == 0 && data[i - 2] == 0) continue;
                rbsp_.push_back(data[i]);
            }
        }
        bool ok() const { return ok_; }
        std::uint64_t Read(int n) {
            std::uint64_t v = 0;
            for (int i = 0; i < n; ++i) {
                if (at_ >= rbsp_.size() * 8) {
                    ok_ = false;
                    return 0;
                }
                v = (v << 1) | ((rbsp_[at_ / 8] >> (7 - at_ % 8)) & 1);
                ++at_;
            }
            return v;
        }
        void Skip(std::size_t n) { at_ += n; }
        // Exp-Golomb, as the parameter sets store sizes.
        std::uint64_t Ue() {
            int zeros = 0;
            while (ok_ && Read(1) == 0) {
                if (++zeros > 31) {
                    ok_ = false;
                    return 0;
                }
            }
            return (std::uint64_t(1) << zeros) - 1 + Read(zeros);
        }

    private:
        std::vector<std::uint8_t> rbsp_;
        std::size_t at_ = 0;
        bool ok_ = true;
    };

    // The picture size every sequence parameter set of an HEVC configuration declares: the HEVC
    // decoder allocates its pictures from it, whatever the image's "ispe" says. Deep colour
    // counts twice (in pixels of the budget's four bytes).
    std::uint64_t HevcPictures(const Box& hvcC) const {
        std::uint64_t largest = 0;
        std::size_t at = hvcC.body + 22;
        if (at >= hvcC.end) return 0;
        const int arrays = meta_[at++];
        for (int a = 0; a < arrays && at + 3 <= hvcC.end; ++a) {
            const int type = meta_[at] & 0x3F;
            const int count = (meta_[at + 1] << 8) | meta_[at + 2];
            at += 3;
            for (int n = 0; n < count && at + 2 <= hvcC.end; ++n) {
                const std::size_t length = (std::size_t(meta_[at]) << 8) | meta_[at + 1];
                at += 2;
                if (length > hvcC.end - at) return largest;
                if (type == 33 && length > 2) largest = std::max(largest, SpsPictures(&meta_[at + 2], length - 2));
                at += length;
            }
        }
        return largest;
    }

    static std::uint64_t SpsPictures(const std::uint8_t* data, std::size_t size) {
        Bits b(data, size);
        b.Read(4);  // video parameter set id
        const int subLayers = static_cast<int>(b.Read(3));
        b.Read(1);
        b.Skip(96);  // the general profile, tier and level
        int present[8] = {};
        for (int i = 0; i < subLayers; ++i) present[i] = static_cast<int>(b.Read(2));
        if (subLayers > 0) b.Skip(static_cast<std::size_t>(8 - subLayers) * 2);
        for (int i = 0; i < subLayers; ++i) b.Skip((present[i] & 2 ? 88 : 0) + (present[i] & 1 ? 8 : 0));
        b.Ue();  // sequence parameter set id
        const std::uint64_t chroma = b.Ue();
        if (chroma == 3) b.Read(1);
        const std::uint64_t width = b.Ue(), height = b.Ue();
        if (b.Read(1)) {
            for (int i = 0; i < 4; ++i) b.Ue();  // conformance window
        }
        const std::uint64_t deep = b.Ue() > 0 ? 2 : 1;
        if (!b.ok() && width * height == 0) return 0;
        return width * height * deep;
    }

    // Every item's data must lie inside the file (or its idat box): libheif sizes its read of an
    // item by what the table says. Returns the largest canvas of the grid and overlay items,
    // from the first bytes of their data; sets why_ when an item lies.
    std::uint64_t WalkItems(const Box& iloc, const Box* idat, const std::vector<std::uint32_t>& derived) {
        std::uint64_t largest = 0;
        std::size_t at = iloc.body;
        std::uint64_t v = 0;
        if (!Number(meta_, at, 1, v)) return 0;
        const int version = static_cast<int>(v);
        at += 3;  // flags
        std::uint64_t sizes = 0, sizes2 = 0;
        if (!Number(meta_, at, 1, sizes) || !Number(meta_, at, 1, sizes2)) return 0;
        const int offsetSize = static_cast<int>(sizes >> 4), lengthSize = static_cast<int>(sizes & 15);
        const int baseSize = static_cast<int>(sizes2 >> 4), indexSize = version >= 1 ? static_cast<int>(sizes2 & 15) : 0;
        std::uint64_t count = 0;
        if (!Number(meta_, at, version < 2 ? 2 : 4, count)) return 0;
        std::uint64_t walked = 0;
        for (std::uint64_t i = 0; i < count && i < 65536; ++i) {
            std::uint64_t id = 0, method = 0, ref = 0, base = 0, extents = 0;
            if (!Number(meta_, at, version < 2 ? 2 : 4, id)) return largest;
            if (version >= 1 && !Number(meta_, at, 2, method)) return largest;
            if (!Number(meta_, at, 2, ref) || !Number(meta_, at, baseSize, base) || !Number(meta_, at, 2, extents))
                return largest;
            // Bounded work: zero-width fields do not move through the table, so extents are counted.
            walked += extents + 1;
            if (walked > 65536) return largest;
            std::uint64_t first = 0;
            for (std::uint64_t e = 0; e < extents; ++e) {
                std::uint64_t index = 0, offset = 0, length = 0;
                if (!Number(meta_, at, indexSize, index) || !Number(meta_, at, offsetSize, offset) ||
                    !Number(meta_, at, lengthSize, length))
                    return largest;
                if (e == 0) first = base + offset;
                const std::uint64_t room = (method & 15) == 1 ? (idat ? idat->end - idat->body : 0) : source_.size;
                if (base > room || offset > room - base || length > room - base - offset) {
                    why_ = "its item table points past the end of the file";
                    return largest;
                }
            }
            if (std::find(derived.begin(), derived.end(), static_cast<std::uint32_t>(id)) == derived.end()) continue;
            std::uint8_t d[24] = {};
            std::size_t got = 0;
            if ((method & 15) == 1 && idat) {
                if (first < idat->end - idat->body) {
                    got = std::min<std::size_t>(sizeof d, idat->end - idat->body - first);
                    std::memcpy(d, &meta_[idat->body + first], got);
                }
            } else if ((method & 15) == 0) {
                got = ReadAt(source_, first, d, sizeof d);
            }
            largest = std::max(largest, Canvas(d, got));
        }
        return largest;
    }

    // A grid's or overlay's canvas from its descriptor: version, flags (bit 0: 32-bit sizes),
    // then for a grid the rows and columns, for an overlay four 16-bit fill values.
    static std::uint64_t Canvas(const std::uint8_t* d, std::size_t got) {
        if (got < 2) return 0;
        const bool wide = d[1] & 1;
        std::uint64_t best = 0;
        // The same bytes read as either kind: the larger answer counts.
        for (std::size_t skip : {std::size_t(2), std::size_t(8)}) {
            const std::size_t at = 2 + skip;
            const std::size_t need = at + (wide ? 8 : 4);
            if (got < need) continue;
            const std::uint64_t w = wide ? Be32(d + at) : (std::uint64_t(d[at]) << 8 | d[at + 1]);
            const std::uint64_t h = wide ? Be32(d + at + 4) : (std::uint64_t(d[at + 2]) << 8 | d[at + 3]);
            best = std::max(best, w * h);
        }
        return best;
    }

    const Source& source_;
    std::vector<std::uint8_t> meta_;
    std::string why_;
};

struct HeifDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
    void operator()(heif_image* i) const { heif_image_release(i); }
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// The YCbCr to RGB weights of an nclx matrix: Kr and Kb (BT.601 unless the file says 709 or 2020).
void HeifMatrix(int matrix, float& kr, float& kb) {
    kr = 0.299f;
    kb = 0.114f;
    if (matrix == heif_matrix_coefficients_ITU_R_BT_709_5) {
        kr = 0.2126f;
        kb = 0.0722f;
    } else if (matrix == heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance ||
               matrix == heif_matrix_coefficients_ITU_R_BT_2020_2_constant_luminance) {
        kr = 0.2627f;
        kb = 0.0593f;
    }
}

std::optional<Bitmap> DecodeHeif(const Source& source, ImageFormat format, int maxSize, PngRequest& png,
                                 std::string& error) {
    static const bool initialised = (heif_init(nullptr), true);
    (void)initialised;
    const char* name = ImageCodec::FormatName(format);
    const heif_compression_format codec = format == ImageFormat::Avif ? heif_compression_AV1 : heif_compression_HEVC;
    std::unique_ptr<heif_context, HeifDeleter> ctx(heif_context_alloc());
    if (!ctx) {
        error = "could not start the HEIF reader";
        return std::nullopt;
    }
    // Every picture the file declares (tiles, overlays and grids whose canvas libheif allocates
    // before anything else) must fit the budget: read from the boxes before libheif parses them.
    {
        std::string why;
        const std::uint64_t largest = HeifSizes(source).Largest(why);
        if (!why.empty()) {
            error = std::string("unsupported ") + name + ": " + why;
            return std::nullopt;
        }
        if (largest * 4 > ImageCodec::WholeImageBudget()) {
            error = std::string(name) + " too large: it holds a picture of " + std::to_string(largest / 1'000'000) +
                    " MP, which needs " + std::to_string((largest * 4) >> 20) + " MiB to decode (at most " +
                    std::to_string(ImageCodec::WholeImageBudget() >> 20) + " MiB)";
            return std::nullopt;
        }
    }
    // libheif reads the file from where it stands: back to its start.
    if (source.file && fseeko(source.file, 0, SEEK_SET) != 0) {
        error = std::string("cannot read the ") + name + " file";
        return std::nullopt;
    }
    heif_context_set_maximum_image_size_limit(ctx.get(), 16384);
    HeifInput input{source.file, source.size};
    heif_reader reader{};
    reader.reader_api_version = 1;
    reader.get_position = HeifPosition;
    reader.read = HeifRead;
    reader.seek = HeifSeek;
    reader.wait_for_file_size = HeifWait;
    heif_error err = source.file ? heif_context_read_from_reader(ctx.get(), &reader, &input, nullptr)
                                 : heif_context_read_from_memory_without_copy(ctx.get(), source.bytes.data(),
                                                                              source.bytes.size(), nullptr);
    if (err.code != heif_error_Ok) {
        error = std::string("corrupt ") + name + ": " + err.message;
        return std::nullopt;
    }
    heif_image_handle* rawHandle = nullptr;
    err = heif_context_get_primary_image_handle(ctx.get(), &rawHandle);
    std::unique_ptr<heif_image_handle, HeifDeleter> handle(rawHandle);
    if (err.code != heif_error_Ok) {
        error = std::string("corrupt ") + name + ": " + err.message;
        return std::nullopt;
    }
    const std::uint64_t width = static_cast<std::uint64_t>(std::max(0, heif_image_handle_get_width(handle.get())));
    const std::uint64_t height = static_cast<std::uint64_t>(std::max(0, heif_image_handle_get_height(handle.get())));
    if (std::string problem = SizeProblem(width, height, maxSize); !problem.empty()) {
        error = std::string(name) + " " + problem;
        return std::nullopt;
    }
    // libheif decodes the whole picture (its planes and the decoder's own copy) before a row can
    // be reduced: about four bytes a pixel, twice that for deep (10- or 12-bit) colour.
    const int bits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
    const std::uint64_t whole = width * height * (bits > 8 ? 8 : 4);
    if (whole > ImageCodec::WholeImageBudget()) {
        error = std::string(name) + " " + SizeText(width, height) + " too large: it needs " + std::to_string(whole >> 20) +
                " MiB to decode (at most " + std::to_string(ImageCodec::WholeImageBudget() >> 20) + " MiB)";
        return std::nullopt;
    }
    if (!heif_have_decoder_for_format(codec)) {
        error = std::string("no ") + (codec == heif_compression_AV1 ? "AV1" : "HEVC") + " decoder for this " + name +
                " photo";
        return std::nullopt;
    }
    std::unique_ptr<heif_decoding_options, HeifDeleter> options(heif_decoding_options_alloc());
    std::pair<const Source*, int> progress{&source, 0};
    options->start_progress = HeifStartProgress;
    options->on_progress = HeifOnProgress;
    options->progress_user_data = &progress;
    heif_image* rawImage = nullptr;
    // The planes as 4:2:0 YCbCr (what cameras store, so usually no conversion at all): turned
    // into RGB here row by row, so no full-size RGB copy is made.
    {
        OneCpuForAv1 pin(codec == heif_compression_AV1);
        err = heif_decode_image(handle.get(), &rawImage, heif_colorspace_YCbCr, heif_chroma_420, options.get());
    }
    std::unique_ptr<heif_image, HeifDeleter> image(rawImage);
    if (err.code != heif_error_Ok || !image) {
        error = std::string("corrupt ") + name + ": " + err.message;
        return std::nullopt;
    }
    if (!source.Continue(0.8)) {
        error = "cancelled";
        return std::nullopt;
    }
    const heif_colorspace space = heif_image_get_colorspace(image.get());
    const heif_chroma chroma = heif_image_get_chroma_format(image.get());
    const int w = heif_image_get_primary_width(image.get());
    const int h = heif_image_get_primary_height(image.get());
    if (w <= 0 || h <= 0 || static_cast<std::uint64_t>(w) * h * (bits > 8 ? 8 : 4) > ImageCodec::WholeImageBudget() ||
        !SizeProblem(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), maxSize).empty()) {
        error = std::string("corrupt ") + name + ": the decoded picture is not the size the file gives";
        return std::nullopt;
    }
    struct Plane {
        const std::uint8_t* data = nullptr;
        int stride = 0;
        int shift = 0;   // bits above 8
        bool wide = false;  // 16-bit samples
        int at(int x, int y) const {
            if (!wide) return data[static_cast<std::size_t>(y) * stride + x];
            std::uint16_t v;
            std::memcpy(&v, data + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 2, 2);
            return std::min(255, v >> shift);
        }
    };
    auto plane = [&](heif_channel channel) {
        Plane p;
        if (!heif_image_has_channel(image.get(), channel)) return p;
        p.data = heif_image_get_plane_readonly(image.get(), channel, &p.stride);
        const int bits = heif_image_get_bits_per_pixel_range(image.get(), channel);
        p.wide = bits > 8;
        p.shift = std::max(0, bits - 8);
        return p;
    };
    const bool interleaved = space == heif_colorspace_RGB &&
                             (chroma == heif_chroma_interleaved_RGB || chroma == heif_chroma_interleaved_RGBA);
    // libheif may hand over planar RGB (it converts itself when the file asks for it).
    const bool planarRgb = space == heif_colorspace_RGB && chroma == heif_chroma_444;
    Plane y = plane(interleaved ? heif_channel_interleaved : planarRgb ? heif_channel_G : heif_channel_Y);
    Plane cb, cr, alpha = plane(heif_channel_Alpha);
    int sx = 0, sy = 0;  // chroma subsampling shifts
    float kr = 0.299f, kb = 0.114f;
    bool fullRange = true, identity = false;
    if (interleaved) {
        if (y.wide || !y.data) {
            error = std::string("unsupported ") + name + ": deep interleaved colour";
            return std::nullopt;
        }
    } else if (planarRgb) {
        // Stored like the identity matrix: Cb holds blue, Cr red.
        cb = plane(heif_channel_B);
        cr = plane(heif_channel_R);
        identity = true;
    } else if (space == heif_colorspace_YCbCr && (chroma == heif_chroma_420 || chroma == heif_chroma_422 ||
                                                  chroma == heif_chroma_444)) {
        cb = plane(heif_channel_Cb);
        cr = plane(heif_channel_Cr);
        sx = chroma == heif_chroma_444 ? 0 : 1;
        sy = chroma == heif_chroma_420 ? 1 : 0;
        heif_color_profile_nclx* nclx = nullptr;
        if (heif_image_handle_get_nclx_color_profile(handle.get(), &nclx).code != heif_error_Ok) nclx = nullptr;
        if (!nclx && heif_image_get_nclx_color_profile(image.get(), &nclx).code != heif_error_Ok) nclx = nullptr;
        if (nclx) {
            HeifMatrix(nclx->matrix_coefficients, kr, kb);
            identity = nclx->matrix_coefficients == heif_matrix_coefficients_RGB_GBR;
            fullRange = nclx->full_range_flag != 0;
            heif_nclx_color_profile_free(nclx);
        }
    } else if (space != heif_colorspace_monochrome) {
        error = std::string("unsupported ") + name + " colour layout (" + std::to_string(int(space)) + "/" +
                std::to_string(int(chroma)) + ")";
        return std::nullopt;
    }
    if (!y.data || ((space == heif_colorspace_YCbCr || planarRgb) && (!cb.data || !cr.data))) {
        error = std::string("corrupt ") + name + ": decoded picture has no planes";
        return std::nullopt;
    }
    const bool premultiplied = alpha.data && heif_image_handle_is_premultiplied_alpha(handle.get());
    int outW = 0, outH = 0;
    ImageCodec::FitSize(w, h, maxSize, outW, outH);
    ReduceAndEncode reducer(w, h, outW, outH, png.out != nullptr);
    const float kg = 1.0f - kr - kb;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 4);
    for (int j = 0; j < h; ++j) {
        if ((j & 63) == 0 && !source.Continue(0.8 + 0.2 * j / h)) {
            error = "cancelled";
            return std::nullopt;
        }
        for (int i = 0; i < w; ++i) {
            std::uint8_t* d = &row[static_cast<std::size_t>(i) * 4];
            if (interleaved) {
                const int channels = chroma == heif_chroma_interleaved_RGBA ? 4 : 3;
                const std::uint8_t* s = y.data + static_cast<std::size_t>(j) * y.stride + static_cast<std::size_t>(i) * channels;
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = channels == 4 ? s[3] : 255;
                continue;
            }
            float luma = static_cast<float>(y.at(i, j));
            if (!cb.data) {
                if (!fullRange) luma = (luma - 16.f) * (255.f / 219.f);
                d[0] = d[1] = d[2] = ToByte(luma);
            } else {
                float u = static_cast<float>(cb.at(i >> sx, j >> sy)) - 128.f;
                float v = static_cast<float>(cr.at(i >> sx, j >> sy)) - 128.f;
                if (identity) {
                    d[0] = ToByte(v + 128.f);
                    d[1] = ToByte(luma);
                    d[2] = ToByte(u + 128.f);
                } else {
                    if (!fullRange) {
                        luma = (luma - 16.f) * (255.f / 219.f);
                        u *= 255.f / 224.f;
                        v *= 255.f / 224.f;
                    }
                    d[0] = ToByte(luma + 2.f * (1.f - kr) * v);
                    d[1] = ToByte(luma - (2.f * kb * (1.f - kb) / kg) * u - (2.f * kr * (1.f - kr) / kg) * v);
                    d[2] = ToByte(luma + 2.f * (1.f - kb) * u);
                }
            }
            d[3] = alpha.data ? static_cast<std::uint8_t>(alpha.at(i, j)) : 255;
            if (premultiplied && d[3] > 0 && d[3] < 255) {
                for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(std::min(255, d[c] * 255 / d[3]));
            }
        }
        reducer.AddRow(row.data());
    }
    if (!reducer.Complete()) {
        error = std::string("corrupt ") + name + ": picture ended early";
        return std::nullopt;
    }
    // libheif has already turned and mirrored the picture as the file's boxes say.
    return reducer.Take(png, 1);
}
#endif

std::atomic<int> gDriverMaxTexture{0};

std::optional<Bitmap> DecodeSource(const Source& source, ImageFormat format, int maxSize,
                                   std::vector<std::uint8_t>* pngOut = nullptr) {
    std::string error;
    std::optional<Bitmap> image;
    PngRequest png{pngOut};
    if (pngOut) pngOut->clear();
    if (!source.Continue(0.0)) {
        Log::Info("Image decode cancelled");
        return std::nullopt;
    }
    switch (format) {
        case ImageFormat::Jpeg: image = DecodeJpeg(source, maxSize, png, error); break;
        case ImageFormat::Png: image = DecodePng(source, maxSize, png, error); break;
        case ImageFormat::Webp:
#ifdef KEMORA_HAVE_WEBP
            image = DecodeWebp(source, maxSize, error);
#else
            error = "WebP photos cannot be read in this build";
#endif
            break;
        case ImageFormat::Heif:
        case ImageFormat::Avif:
#ifdef KEMORA_HAVE_HEIF
            image = DecodeHeif(source, format, maxSize, png, error);
#else
            error = std::string(ImageCodec::FormatName(format)) + " photos cannot be read in this build";
#endif
            break;
        case ImageFormat::Unknown:
            error = "not a PNG, JPEG, WebP, HEIF or AVIF image (" + std::to_string(source.size) + " bytes)";
            break;
    }
    if (!image && source.cancelled) {
        Log::Info("Image decode cancelled");
        if (pngOut) pngOut->clear();
        return std::nullopt;
    }
    if (!image) {
        Log::Error("Image decode failed: " + error);
        if (pngOut) pngOut->clear();
        if (source.control) {
            source.control->format = format;
            source.control->refusal = format != ImageFormat::Unknown && !ImageCodec::Supported(format)
                                          ? DecodeRefusal::Unsupported
                                      : error.find("too large") != std::string::npos ? DecodeRefusal::TooLarge
                                                                                     : DecodeRefusal::Unreadable;
        }
        return std::nullopt;
    }
    if (pngOut && !png.made) *pngOut = ImageCodec::EncodePng(image->rgba, image->width, image->height);
    if (source.control) source.control->progress.store(1.0f);
    return image;
}

}  // namespace

ImageFormat ImageCodec::Sniff(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0) return ImageFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return ImageFormat::Jpeg;
    }
    if (bytes.size() >= 16 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WEBPVP8", 7) == 0) {
        return ImageFormat::Webp;
    }
    // ISO base media files: an "ftyp" box first, whose brands say HEIF (HEVC) or AVIF (AV1).
    if (bytes.size() >= 12 && std::memcmp(bytes.data() + 4, "ftyp", 4) == 0) {
        const std::size_t box = std::min<std::size_t>(bytes.size(), (std::size_t{bytes[0]} << 24) | (bytes[1] << 16) |
                                                                        (bytes[2] << 8) | bytes[3]);
        auto brand = [&](std::size_t at, const char* b) { return std::memcmp(bytes.data() + at, b, 4) == 0; };
        ImageFormat found = ImageFormat::Unknown;
        // The major brand, then the compatible ones (after the minor version).
        for (std::size_t at = 8; at + 4 <= box; at += at == 8 ? 8 : 4) {
            if (brand(at, "avif") || brand(at, "avis")) return ImageFormat::Avif;
            for (const char* b : {"heic", "heix", "hevc", "hevx", "heim", "heis"})
                if (brand(at, b)) found = ImageFormat::Heif;
            if (found == ImageFormat::Unknown && (brand(at, "mif1") || brand(at, "msf1"))) found = ImageFormat::Heif;
        }
        return found;
    }
    return ImageFormat::Unknown;
}

std::vector<std::string> ImageCodec::FileExtensions() {
    std::vector<std::string> ext = {"png", "jpg", "jpeg"};
    if (Supported(ImageFormat::Webp)) ext.push_back("webp");
    if (Supported(ImageFormat::Heif)) {
        ext.push_back("heic");
        ext.push_back("heif");
    }
    if (Supported(ImageFormat::Avif)) ext.push_back("avif");
    return ext;
}

const char* ImageCodec::FormatName(ImageFormat format) {
    switch (format) {
        case ImageFormat::Png: return "PNG";
        case ImageFormat::Jpeg: return "JPEG";
        case ImageFormat::Webp: return "WebP";
        case ImageFormat::Heif: return "HEIF";
        case ImageFormat::Avif: return "AVIF";
        case ImageFormat::Unknown: break;
    }
    return "unknown";
}

bool ImageCodec::Supported(ImageFormat format) {
    switch (format) {
        case ImageFormat::Png:
        case ImageFormat::Jpeg: return true;
#ifdef KEMORA_HAVE_WEBP
        case ImageFormat::Webp: return true;
#endif
#ifdef KEMORA_HAVE_HEIF
        case ImageFormat::Heif: return heif_have_decoder_for_format(heif_compression_HEVC) != 0;
        case ImageFormat::Avif: return heif_have_decoder_for_format(heif_compression_AV1) != 0;
#endif
        default: return false;
    }
}

void ImageCodec::FitSize(int width, int height, int maxSize, int& outWidth, int& outHeight) {
    outWidth = width;
    outHeight = height;
    if (maxSize <= 0 || width <= 0 || height <= 0 || std::max(width, height) <= maxSize) return;
    if (width >= height) {
        outWidth = maxSize;
        outHeight = std::max(1, static_cast<int>(std::lround(static_cast<double>(height) * maxSize / width)));
    } else {
        outHeight = maxSize;
        outWidth = std::max(1, static_cast<int>(std::lround(static_cast<double>(width) * maxSize / height)));
    }
}

Bitmap ImageCodec::Downscale(const Bitmap& image, int maxSize) {
    int outW = 0, outH = 0;
    FitSize(image.width, image.height, maxSize, outW, outH);
    if (outW == image.width && outH == image.height) return image;

    const int inW = image.width, inH = image.height;
    const auto tapsX = AreaTaps(inW, outW);
    const auto tapsY = AreaTaps(inH, outH);
    // Horizontal pass into premultiplied floats, then the vertical pass back to RGBA8.
    std::vector<float> mid(static_cast<std::size_t>(outW) * inH * 4);
    for (int y = 0; y < inH; ++y) {
        const std::uint8_t* row = image.rgba.data() + static_cast<std::size_t>(y) * inW * 4;
        float* dst = mid.data() + static_cast<std::size_t>(y) * outW * 4;
        for (int x = 0; x < outW; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (const Tap& t : tapsX[x]) {
                const std::uint8_t* p = row + static_cast<std::size_t>(t.source) * 4;
                const float wa = t.weight * p[3];
                r += wa * p[0];
                g += wa * p[1];
                b += wa * p[2];
                a += wa;
            }
            dst[x * 4 + 0] = r;
            dst[x * 4 + 1] = g;
            dst[x * 4 + 2] = b;
            dst[x * 4 + 3] = a;
        }
    }
    Bitmap out;
    out.width = outW;
    out.height = outH;
    out.rgba.resize(static_cast<std::size_t>(outW) * outH * 4);
    auto toByte = [](float v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    for (int y = 0; y < outH; ++y) {
        std::uint8_t* dst = out.rgba.data() + static_cast<std::size_t>(y) * outW * 4;
        for (int x = 0; x < outW; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (const Tap& t : tapsY[y]) {
                const float* p = mid.data() + (static_cast<std::size_t>(t.source) * outW + x) * 4;
                r += t.weight * p[0];
                g += t.weight * p[1];
                b += t.weight * p[2];
                a += t.weight * p[3];
            }
            if (a > 0) {
                dst[x * 4 + 0] = toByte(r / a);
                dst[x * 4 + 1] = toByte(g / a);
                dst[x * 4 + 2] = toByte(b / a);
            } else {
                dst[x * 4 + 0] = dst[x * 4 + 1] = dst[x * 4 + 2] = 0;
            }
            dst[x * 4 + 3] = toByte(a);
        }
    }
    return out;
}

std::optional<Bitmap> ImageCodec::Decode(std::span<const std::uint8_t> bytes, int maxSize) {
    Source source;
    source.bytes = bytes;
    source.size = bytes.size();
    return DecodeSource(source, Sniff(bytes), maxSize);
}

std::optional<Bitmap> ImageCodec::DecodeFile(const std::string& path, int maxSize,
                                             std::vector<std::uint8_t>* png, DecodeControl* control) {
    if (png) png->clear();
    auto refuse = [control](DecodeRefusal why, ImageFormat format = ImageFormat::Unknown) {
        if (control) {
            control->refusal = why;
            control->format = format;
        }
        return std::nullopt;
    };
    // Opened without blocking and checked to be a regular file before anything is read: a FIFO
    // or a device under a photo's name would otherwise hang or never end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        Log::Error("Image decode failed: cannot open " + path + ": " + std::strerror(errno));
        return refuse(DecodeRefusal::Unreadable);
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Log::Error("Image decode failed: not a regular file " + path);
        return refuse(DecodeRefusal::Unreadable);
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::fdopen(fd, "rb"), &std::fclose);
    if (!file) {
        ::close(fd);
        Log::Error("Image decode failed: cannot read " + path);
        return refuse(DecodeRefusal::Unreadable);
    }
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    if (size > kMaxFileBytes) {
        Log::Error("Image decode failed: file too large (" + std::to_string((size + (1u << 20) - 1) >> 20) + " MiB, at most " +
                   std::to_string(kMaxFileBytes >> 20) + " MiB) " + path);
        return refuse(DecodeRefusal::TooLarge);
    }
    std::uint8_t head[64] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file.get());
    std::rewind(file.get());
    const ImageFormat format = Sniff(std::span<const std::uint8_t>(head, got));
    if ((format == ImageFormat::Webp || format == ImageFormat::Heif || format == ImageFormat::Avif) &&
        size > kMaxContainerFileBytes) {
        Log::Error(std::string("Image decode failed: ") + FormatName(format) + " file too large (" +
                   std::to_string((size + (1u << 20) - 1) >> 20) + " MiB, at most " + std::to_string(kMaxContainerFileBytes >> 20) +
                   " MiB) " + path);
        return refuse(DecodeRefusal::TooLarge, format);
    }
    Source source;
    source.file = file.get();
    source.size = size;
    source.control = control;
    return DecodeSource(source, format, maxSize, png);
}

std::uint64_t ImageCodec::WholeImageBudget() { return gWholeImageBudget.load(std::memory_order_relaxed); }

void ImageCodec::SetWholeImageBudget(std::uint64_t bytes) {
    gWholeImageBudget = bytes > 0 ? bytes : kWholeImageBudget;
}

std::uint64_t ImageCodec::SourcePixelLimit() { return gSourcePixelLimit.load(std::memory_order_relaxed); }

void ImageCodec::SetSourcePixelLimit(std::uint64_t pixels) {
    gSourcePixelLimit = pixels > 0 ? std::min(pixels, kMaxSourcePixels) : kMaxSourcePixels;
}

int ImageCodec::DisplayMaxSize() {
    const int driver = gDriverMaxTexture.load();
    return driver > 0 ? std::min(kDisplayMaxSize, driver) : kDisplayMaxSize;
}

void ImageCodec::SetDriverMaxTextureSize(int size) { gDriverMaxTexture = size; }

std::vector<std::uint8_t> ImageCodec::EncodePng(std::span<const std::uint8_t> rgba, int width,
                                                int height) {
    if (width <= 0 || height <= 0 ||
        TooManyPixels(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)) ||
        rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        Log::Error("PNG encode failed: " + SizeText(std::max(width, 0), std::max(height, 0)) +
                   " does not match " + std::to_string(rgba.size()) + " bytes");
        return {};
    }
    PngRowEncoder encoder;
    if (!encoder.Start(width, height)) return {};
    for (int y = 0; y < height; ++y) encoder.AddRow(rgba.data() + static_cast<std::size_t>(y) * width * 4);
    return encoder.Finish();
}

}  // namespace kemora
