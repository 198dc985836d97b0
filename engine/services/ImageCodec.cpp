// JPEG decoding uses TurboJPEG's DCT-domain scaling to get close to the cap cheaply, then an
// area-averaging pass reaches the exact size; PNG goes through libspng with chunk limits set.
#include "engine/services/ImageCodec.h"

#include "engine/core/Log.h"

#include <spng.h>
#include <zlib.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace kemora {
namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// A photo file larger than this is not read at all.
constexpr std::uintmax_t kMaxFileBytes = 256u << 20;

bool TooManyPixels(std::uint64_t width, std::uint64_t height) {
    return width == 0 || height == 0 || width * height > ImageCodec::kMaxPixels;
}

std::string SizeText(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

struct TjDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};

std::optional<Bitmap> DecodeJpeg(std::span<const std::uint8_t> bytes, int maxSize, std::string& error) {
    std::unique_ptr<void, TjDeleter> tj(tjInitDecompress());
    if (!tj) {
        error = "could not start the JPEG decoder";
        return std::nullopt;
    }
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width,
                            &height, &subsamp, &colorspace) != 0) {
        error = std::string("bad JPEG header: ") + tjGetErrorStr2(tj.get());
        return std::nullopt;
    }
    if (width <= 0 || height <= 0) {
        error = "bad JPEG header: no image size";
        return std::nullopt;
    }
    if (TooManyPixels(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
        error = "JPEG too large: " + SizeText(width, height);
        return std::nullopt;
    }
    // Pick the DCT scaling factor that lands nearest above the cap on the longer side.
    int outW = width, outH = height;
    const int longer = std::max(width, height);
    if (maxSize > 0 && longer > maxSize) {
        int count = 0;
        tjscalingfactor* factors = tjGetScalingFactors(&count);
        int best = longer;
        for (int i = 0; factors && i < count; ++i) {
            const tjscalingfactor f = factors[i];
            if (f.num > f.denom) continue;  // never upscale
            const int scaled = TJSCALED(longer, f);
            if (scaled >= maxSize && scaled < best) {
                best = scaled;
                outW = TJSCALED(width, f);
                outH = TJSCALED(height, f);
            }
        }
    }
    Bitmap image;
    image.width = outW;
    image.height = outH;
    image.rgba.resize(static_cast<std::size_t>(outW) * outH * 4);
    // Warnings (a truncated stream, for one) stop decoding: a half-grey photo is not a photo.
    const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS | TJFLAG_ACCURATEDCT;
    if (tjDecompress2(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                      image.rgba.data(), outW, outW * 4, outH, TJPF_RGBA, flags) != 0) {
        error = std::string("corrupt JPEG: ") + tjGetErrorStr2(tj.get());
        return std::nullopt;
    }
    return image;
}

struct SpngDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

std::optional<Bitmap> DecodePng(std::span<const std::uint8_t> bytes, std::string& error) {
    std::unique_ptr<spng_ctx, SpngDeleter> ctx(spng_ctx_new(0));
    if (!ctx) {
        error = "could not start the PNG decoder";
        return std::nullopt;
    }
    spng_set_image_limits(ctx.get(), 1u << 16, 1u << 16);
    spng_set_chunk_limits(ctx.get(), 16u << 20, 64u << 20);
    spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());
    spng_ihdr ihdr{};
    if (int rc = spng_get_ihdr(ctx.get(), &ihdr); rc != 0) {
        error = std::string("bad PNG header: ") + spng_strerror(rc);
        return std::nullopt;
    }
    if (TooManyPixels(ihdr.width, ihdr.height)) {
        error = "PNG too large: " + SizeText(ihdr.width, ihdr.height);
        return std::nullopt;
    }
    std::size_t size = 0;
    if (int rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size); rc != 0) {
        error = std::string("unsupported PNG: ") + spng_strerror(rc);
        return std::nullopt;
    }
    Bitmap image;
    image.width = static_cast<int>(ihdr.width);
    image.height = static_cast<int>(ihdr.height);
    image.rgba.resize(size);
    if (int rc = spng_decode_image(ctx.get(), image.rgba.data(), size, SPNG_FMT_RGBA8,
                                   SPNG_DECODE_TRNS);
        rc != 0) {
        error = std::string("corrupt PNG: ") + spng_strerror(rc);
        return std::nullopt;
    }
    return image;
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
    std::string error;
    std::optional<Bitmap> image;
    switch (Sniff(bytes)) {
        case ImageFormat::Jpeg: image = DecodeJpeg(bytes, maxSize, error); break;
        case ImageFormat::Png: image = DecodePng(bytes, error); break;
        case ImageFormat::Unknown:
            error = "not a PNG or JPEG image (" + std::to_string(bytes.size()) + " bytes)";
            break;
    }
    if (!image) {
        Log::Error("Image decode failed: " + error);
        return std::nullopt;
    }
    if (maxSize > 0) *image = Downscale(*image, maxSize);
    return image;
}

std::optional<Bitmap> ImageCodec::DecodeFile(const std::string& path, int maxSize) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        Log::Error("Image decode failed: cannot open " + path);
        return std::nullopt;
    }
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uintmax_t>(size) > kMaxFileBytes) {
        Log::Error("Image decode failed: file too large " + path);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        Log::Error("Image decode failed: cannot read " + path);
        return std::nullopt;
    }
    return Decode(bytes, maxSize);
}

std::vector<std::uint8_t> ImageCodec::EncodePng(std::span<const std::uint8_t> rgba, int width,
                                                int height) {
    if (width <= 0 || height <= 0 ||
        TooManyPixels(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)) ||
        rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        Log::Error("PNG encode failed: " + SizeText(std::max(width, 0), std::max(height, 0)) +
                   " does not match " + std::to_string(rgba.size()) + " bytes");
        return {};
    }
    std::unique_ptr<spng_ctx, SpngDeleter> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) {
        Log::Error("PNG encode failed: could not start the encoder");
        return {};
    }
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    // Photos are encoded on the main loop when a player picks one: the "up" filter with a
    // moderate zlib level is about four times faster than trying every filter at level 6,
    // for files only a few per cent larger.
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 3);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, Z_FILTERED);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(width);
    ihdr.height = static_cast<std::uint32_t>(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx.get(), &ihdr);
    if (int rc = spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG,
                                   SPNG_ENCODE_FINALIZE);
        rc != 0) {
        Log::Error(std::string("PNG encode failed: ") + spng_strerror(rc));
        return {};
    }
    std::size_t length = 0;
    int rc = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &length, &rc);
    if (!buffer) {
        Log::Error(std::string("PNG encode failed: ") + spng_strerror(rc));
        return {};
    }
    const auto* data = static_cast<const std::uint8_t*>(buffer);
    std::vector<std::uint8_t> out(data, data + length);
    std::free(buffer);
    return out;
}

}  // namespace kemora
