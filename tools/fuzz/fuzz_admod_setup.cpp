// Fuzzes the ad settings JSON reader: any text either fails cleanly or yields a record whose
// JSON form reads back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "game/ads/AdmodSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (kemora::Log::SetConsole(false), true);
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    kemora::AdmodSetup record;
    record.timeShow = -1;
    if (!kemora::AdmodSetup::FromJson(text, record)) {
        if (record.timeShow != -1) std::abort();  // a failed read must leave the record alone
        return 0;
    }
    kemora::AdmodSetup again;
    if (!kemora::AdmodSetup::FromJson(record.ToJson(), again)) std::abort();
    // NaN never comes out of JSON; every other value must survive the round trip.
    if (!(again == record)) std::abort();
    return 0;
}
