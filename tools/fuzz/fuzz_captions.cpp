// The runner's captions file: refused with faults or read, never a crash.
#include "scenes/level/MiniGameStage.h"
#include "tools/fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kemora;
    std::vector<ContentFault> faults;
    bool ok = ReadMiniGameCaptions(fuzz::Text(data, size), faults);
    fuzz::Require(ok == faults.empty());
    return 0;
}
