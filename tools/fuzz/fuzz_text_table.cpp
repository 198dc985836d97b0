// A text table (content/loc/<code>.json): refused when it is not an object, else every term
// kept holds its text and every other term is one fault.
#include "engine/core/Localization.h"
#include "tools/fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kemora;
    std::map<std::string, std::string> table;
    std::vector<ContentFault> faults;
    bool ok = ReadTextTable(fuzz::Text(data, size), "loc/xx.json", table, faults);
    if (!ok) fuzz::Require(faults.size() == 1 && table.empty());
    for (auto& f : faults) fuzz::Require(f.file == "loc/xx.json");
    return 0;
}
