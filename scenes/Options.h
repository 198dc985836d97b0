// Command-line options of the kemora executable. Every flag, the built-in ones and the run
// modes' ones, is declared once in the flag table (Options.cpp) with the type of its value; the
// parser checks each value against its type, so a run mode reads a typed value by flag name.
// ParseOptions() never exits: it reports a usage error through ok/error so main decides
// (status 2).
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kemora {

// The kind of value a flag takes.
enum class FlagType {
    Switch,   // no value ("--showcase")
    Text,     // one word ("--content-dir DIR")
    Integer,  // one whole number ("--until-level 34")
    Choice,   // one of the flag's listed words ("--autoplay best")
    Pair,     // two words ("--screenshot-after 2 shot.png")
};

// A flag's value as read: `words` holds the words given (none for a switch, two for a pair),
// `integer` the number of an Integer flag.
struct FlagValue {
    std::vector<std::string> words;
    int64_t integer = 0;
};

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
    // The run modes' flags that were given, by name (without dashes); the last use counts.
    std::map<std::string, FlagValue> given;

    bool isMobile() const { return platform != "pc"; }
    // The platform's name in reports: "Android", "IOS" or "PC".
    const char* platformLabel() const {
        return platform == "android" ? "Android" : platform == "ios" ? "IOS" : "PC";
    }
    // Whether a flag was given.
    bool Has(const std::string& name) const { return given.count(name) != 0; }
    // The word of a Text or Choice flag, when given.
    std::optional<std::string> Text(const std::string& name) const;
    // The number of an Integer flag, when given.
    std::optional<int64_t> Integer(const std::string& name) const;
    // The words of a Pair flag, when given.
    std::optional<std::pair<std::string, std::string>> Pair(const std::string& name) const;
};

// One flag of the table: its name without dashes, the type of its value, the words shown for
// the value in the usage text, the help line, the words a Choice accepts and the error shown
// when the value does not fit (empty: "--NAME needs VALUE-WORDS").
struct FlagSpec {
    const char* name;
    FlagType type;
    const char* valueNames;
    const char* help;
    std::vector<std::string> choices = {};
    const char* error = "";
};
// Every flag the program knows, in the order the usage text lists them.
const std::vector<FlagSpec>& Flags();

struct ParseResult {
    Options options;
    bool ok = true;
    std::string error;
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string Usage();

}  // namespace kemora
