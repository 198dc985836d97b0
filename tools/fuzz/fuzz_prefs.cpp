// The preference store's file reader: any text is either refused whole (the store left as it
// was) or read key by key; what was read writes back and reads again to the same store.
#include <cmath>

#include "engine/core/Prefs.h"
#include "tools/fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kemora;
    const std::string text = fuzz::Text(data, size);
    Prefs::DeleteAll();
    Prefs::SetInt("SENTINEL", 1);
    if (!Prefs::FromJson(text)) {
        fuzz::Require(Prefs::Count() == 1 && Prefs::GetInt("SENTINEL") == 1);
        return 0;
    }
    auto first = Prefs::values();
    for (auto& [key, value] : first)
        if (auto* f = std::get_if<float>(&value)) fuzz::Require(std::isfinite(*f));
    std::string written = Prefs::ToJson();
    fuzz::Require(Prefs::FromJson(written));
    fuzz::Require(Prefs::values() == first);
    fuzz::Require(Prefs::ToJson() == written);
    return 0;
}
