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

#include <spng.h>
#include <zlib.h>

#include <cstdio>
#include <csetjmp>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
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
// A photo file larger than this is not read at all.
constexpr std::uintmax_t kMaxFileBytes = 512u << 20;
// Interlaced PNGs cannot be reduced row by row; they are decoded whole up to this size.
constexpr std::uint64_t kMaxInterlacedPixels = 16'000'000;
// libjpeg's own working memory (the whole-image coefficients of a progressive JPEG live there).
constexpr long kJpegWorkMemory = 768L << 20;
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
        width * height > ImageCodec::kMaxSourcePixels) {
        return "too large: " + std::to_string(width) + "x" + std::to_string(height) + " (at most " +
               std::to_string(ImageCodec::kMaxSourcePixels / 1'000'000) + " MP, sides up to " +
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

// Where the compressed bytes come from: memory, or a file streamed from disk.
struct Source {
    std::span<const std::uint8_t> bytes;
    std::FILE* file = nullptr;
    std::uint64_t size = 0;  // bytes available in all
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
    if (d->input_scan_number > kMaxJpegScans) {
        auto* f = reinterpret_cast<JpegFailure*>(cinfo->err);
        *f->message = "corrupt JPEG: more than " + std::to_string(kMaxJpegScans) + " scans";
        std::longjmp(f->jump, 1);
    }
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
    failure.progress.progress_monitor = JpegProgress;
    if (setjmp(failure.jump)) return std::nullopt;  // error says why; the guard cleans up

    jpeg_create_decompress(&cinfo);
    guard.created = true;
    cinfo.progress = &failure.progress;
    cinfo.mem->max_memory_to_use = kJpegWorkMemory;
    if (source.file) {
        jpeg_stdio_src(&cinfo, source.file);
    } else {
        jpeg_mem_src(&cinfo, source.bytes.data(), static_cast<unsigned long>(source.bytes.size()));
    }
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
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
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length > 14 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            orientation = ExifOrientation(m->data + 6, m->data_length - 6);
            break;
        }
    }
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
    while (cinfo.output_scanline < cinfo.output_height) {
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
        if (static_cast<std::uint64_t>(width) * height > kMaxInterlacedPixels) {
            error = "interlaced PNG too large: " + SizeText(width, height);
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
        for (;;) {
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

std::atomic<int> gDriverMaxTexture{0};

std::optional<Bitmap> DecodeSource(const Source& source, ImageFormat format, int maxSize,
                                   std::vector<std::uint8_t>* pngOut = nullptr) {
    std::string error;
    std::optional<Bitmap> image;
    PngRequest png{pngOut};
    if (pngOut) pngOut->clear();
    switch (format) {
        case ImageFormat::Jpeg: image = DecodeJpeg(source, maxSize, png, error); break;
        case ImageFormat::Png: image = DecodePng(source, maxSize, png, error); break;
        case ImageFormat::Unknown:
            error = "not a PNG or JPEG image (" + std::to_string(source.size) + " bytes)";
            break;
    }
    if (!image) {
        Log::Error("Image decode failed: " + error);
        if (pngOut) pngOut->clear();
        return std::nullopt;
    }
    if (pngOut && !png.made) *pngOut = ImageCodec::EncodePng(image->rgba, image->width, image->height);
    return image;
}

}  // namespace

ImageFormat ImageCodec::Sniff(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0) return ImageFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return ImageFormat::Jpeg;
    }
    return ImageFormat::Unknown;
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
                                             std::vector<std::uint8_t>* png) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        Log::Error("Image decode failed: cannot open " + path);
        return std::nullopt;
    }
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        Log::Error("Image decode failed: cannot read " + path);
        return std::nullopt;
    }
    if (size > kMaxFileBytes) {
        Log::Error("Image decode failed: file too large " + path);
        return std::nullopt;
    }
    std::uint8_t head[8] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file.get());
    std::rewind(file.get());
    Source source;
    source.file = file.get();
    source.size = size;
    return DecodeSource(source, Sniff(std::span<const std::uint8_t>(head, got)), maxSize, png);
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
