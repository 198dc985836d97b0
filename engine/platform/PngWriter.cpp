// PNG encode/decode through libspng. The file is written through the one atomic writer, so a
// reader never sees half a screenshot.
#include "engine/platform/PngWriter.h"

#include <spng.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/core/SaveWriter.h"

namespace kemora {

bool WritePngRgba(const std::string& path, int width, int height, const std::uint8_t* rgba) {
    if (width <= 0 || height <= 0 || !rgba) {
        Log::Warning("PNG: nothing to write to " + Log::Escaped(path));
        return false;
    }
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(width);
    ihdr.height = std::uint32_t(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    size_t size = size_t(width) * size_t(height) * 4;
    int err = spng_encode_image(ctx, rgba, size, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    if (err) {
        Log::Error(std::string("PNG: encode failed: ") + spng_strerror(err));
        spng_ctx_free(ctx);
        return false;
    }
    size_t pngSize = 0;
    void* png = spng_get_png_buffer(ctx, &pngSize, &err);
    spng_ctx_free(ctx);
    if (!png) {
        Log::Error(std::string("PNG: encode failed: ") + spng_strerror(err));
        return false;
    }
    std::string bytes(static_cast<const char*>(png), pngSize);
    free(png);
    // Through the save writer: the atomic writer (a fresh temporary never written through a
    // planted link, then renamed), off the frame when its thread runs.
    // A failure is logged by the save writer: once, then counted.
    std::string why;
    return SaveWriter::Write(path, std::move(bytes), "PNG", why);
}

// On a bad header the outputs keep their old values, but a failed decode has already changed them,
// so go by the result.
bool ReadPngRgba(const std::string& path, std::vector<std::uint8_t>& rgba, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, data.data(), data.size());
    spng_ihdr ihdr{};
    size_t size = 0;
    // Size is for RGBA8 output whatever the file's colour type: 3 x 2 pixels need 24 bytes.
    bool ok = spng_get_ihdr(ctx, &ihdr) == 0 &&
              spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
    if (ok) {
        rgba.resize(size);
        ok = spng_decode_image(ctx, rgba.data(), size, SPNG_FMT_RGBA8, 0) == 0;
        width = int(ihdr.width);
        height = int(ihdr.height);
    }
    spng_ctx_free(ctx);
    return ok;
}

}  // namespace kemora
