// Command-line options of the kemora executable. Parse() never exits: it reports a usage
// error through ok/error so main decides (status 2).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kemora {

struct Options {
    bool headless = false;
    std::string dataDir;
    std::optional<uint64_t> seed;
    std::optional<double> seconds;  // quit after this much game time
    bool printPrefs = false;
    std::string logFile;
    std::string platform = "pc";  // "android", "ios" or "pc"
    bool version = false;
    bool help = false;
    // Anything later modes add reads from here by flag name (without dashes).
    std::vector<std::pair<std::string, std::string>> extra;

    bool isMobile() const { return platform != "pc"; }
    // The platform's name in reports: "Android", "IOS" or "PC".
    const char* platformLabel() const {
        return platform == "android" ? "Android" : platform == "ios" ? "IOS" : "PC";
    }
    std::optional<std::string> Extra(const std::string& name) const;
};

struct ParseResult {
    Options options;
    bool ok = true;
    std::string error;
};

// A flag taking a value ("--girl 2") or not ("--showcase"), registered by a run mode.
struct FlagSpec {
    std::string name;  // without dashes
    bool takesValue;
    std::string help;
    // Flags with more than one value ("--screenshot-after 2 shot.png") keep them joined by '\n'.
    int valueCount = 1;
    std::string valueNames = "VALUE";  // shown in the usage text
};
void RegisterFlag(FlagSpec spec);

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string Usage();

}  // namespace kemora
