// Shared by the fuzz targets: a quiet log and the input as text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"

namespace kemora::fuzz {

inline std::string Text(const uint8_t* data, size_t size) {
    static bool quiet = (Log::SetConsole(false), true);
    (void)quiet;
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A broken promise of a reader: stop so the fuzzer keeps the input.
inline void Require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace kemora::fuzz
