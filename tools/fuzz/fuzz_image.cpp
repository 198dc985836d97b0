// Photos through the game's own decode path (PNG, JPEG, WebP, HEIF, AVIF, size-limited): any
// bytes give an image with consistent pixels or nothing, within the time and memory limits that
// tools/fuzz.sh sets (crafted sizes, marker runs and boxes must be refused cheaply). Seeds in
// tools/fuzz/seeds/image/: small photos of every format and crafted headers.
#include "engine/services/ImageCodec.h"
#include "tools/fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kemora;
    fuzz::Text(nullptr, 0);
    // A sixteenth of the game's whole-image budget and 16 MP of source: a photo within them is
    // decoded far below the 256 MiB limit and well within the second per input, even with ASan's
    // overhead on a loaded machine, so what passes either limit is memory or time that the rules
    // failed to govern (a 400 MP photo legitimately takes a couple of seconds on its worker).
    static const bool budget = (ImageCodec::SetWholeImageBudget(ImageCodec::kWholeImageBudget / 16),
                                ImageCodec::SetSourcePixelLimit(16'000'000), true);
    (void)budget;
    auto bmp = ImageCodec::Decode(std::span<const std::uint8_t>(data, size), 1024);
    if (bmp) {
        fuzz::Require(bmp->width > 0 && bmp->height > 0);
        fuzz::Require(bmp->rgba.size() == size_t(bmp->width) * size_t(bmp->height) * 4);
    }
    return 0;
}
