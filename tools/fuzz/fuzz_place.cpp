// Stage sets (content/places/<place>.json): refused with faults, or a set whose numbers are finite.
#include <cmath>

#include "game/characters/StageSets.h"
#include "tools/fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kemora;
    std::vector<ContentFault> faults;
    auto set = ReadStageSet(fuzz::Text(data, size), "x", faults);
    fuzz::Require(set.has_value() == faults.empty());
    if (set)
        for (auto& p : set->pieces) {
            fuzz::Require(std::isfinite(p.at.x) && std::isfinite(p.at.y) && std::isfinite(p.at.z));
            fuzz::Require(p.count >= 1 && p.count <= 64);
        }
    return 0;
}
