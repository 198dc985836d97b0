// Character descriptions: any text gives a look within the rig's proportions.
#include <cmath>

#include "game/characters/CharacterDesc.h"
#include "tools/fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kemora;
    std::vector<ContentFault> faults;
    CharacterDesc d = ReadCharacterDesc(fuzz::Text(data, size), "characters/x.json", faults);
    fuzz::Require(std::isfinite(d.headRadius) && std::isfinite(d.legLength) && std::isfinite(d.armLength));
    for (auto& f : faults) fuzz::Require(f.file == "characters/x.json");
    return 0;
}
