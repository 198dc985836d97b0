// Sound files (WAV, OGG Vorbis) checked before SDL or Vorbis see them: refused with a reason, or
// a clip of samples within the length bound.
#include "engine/audio/AudioClip.h"
#include "tools/fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kemora;
    std::string why;
    auto clip = AudioClip::Decode("x", fuzz::Text(data, size), 48000, why);
    if (!clip) {
        fuzz::Require(!why.empty());
        return 0;
    }
    fuzz::Require(clip->frames() > 0 && clip->length() <= 601.0);
    return 0;
}
