// Fuzzes the remote configuration response parser: any text either fails with a reason or
// yields only string members, which a JSON object of them reads back identically.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/services/RemoteConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    kemora::RemoteConfig::Values values{{"kept", "x"}};
    std::string error;
    if (!kemora::RemoteConfig::ParseValues(text, values, error)) {
        if (error.empty() || values.size() != 1 || values.at("kept") != "x") std::abort();
        return 0;
    }
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : values) j[k] = v;
    kemora::RemoteConfig::Values again;
    if (!kemora::RemoteConfig::ParseValues(j.dump(), again, error) || again != values) std::abort();
    return 0;
}
