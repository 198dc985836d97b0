// Photos through the game's own decode path (PNG, JPEG, WebP, HEIF, AVIF, size-limited): any
// bytes give an image with consistent pixels or nothing, within the time and memory limits that
// tools/fuzz.sh sets (crafted sizes, marker runs and boxes must be refused cheaply). Seeds in
// tools/fuzz/seeds/image/: small photos of every format and crafted headers.
#include "engine/services/ImageCodec.h"
#include "tools/fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kemora;
    fuzz::Text(nullptr, 0);
    // A quarter of the game's budget: a photo within it stays far below the 256 MiB limit even
    // with ASan's overhead, so what passes the limit is memory the budget failed to govern.
    static const bool budget = (ImageCodec::SetWholeImageBudget(ImageCodec::kWholeImageBudget / 4), true);
    (void)budget;
    auto bmp = ImageCodec::Decode(std::span<const std::uint8_t>(data, size), 1024);
    if (bmp) {
        fuzz::Require(bmp->width > 0 && bmp->height > 0);
        fuzz::Require(bmp->rgba.size() == size_t(bmp->width) * size_t(bmp->height) * 4);
    }
    return 0;
}
