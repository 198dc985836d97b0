// The services file (services.json): any text gives a configuration, never a crash; webhook
// URLs that survive are http(s).
#include "engine/services/ServicesConfig.h"
#include "tools/fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kemora;
    ServicesConfig c = ServicesConfig::Parse(fuzz::Text(data, size));
    for (const char* kind : {"pc", "mobile"})
        for (const char* field : {"firstRun", "level", "ads"}) {
            std::string url = c.Webhook(kind, field);
            fuzz::Require(url.empty() || url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0);
        }
    return 0;
}
