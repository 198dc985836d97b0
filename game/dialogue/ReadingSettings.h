// How the story's lines are read: the mode (auto holds a line until it has been read, tap waits
// for a tap on every line, fast never holds) and the typing speed, kept as preference keys
// "READING_MODE" and "TEXT_SPEED". A run can force a mode (--reading); a process that sets
// nothing plays fast (the timing the story was written with), the windowed game defaults to auto.
#pragma once
#include <optional>
#include <string>

namespace kemora {

enum class ReadingMode { Auto = 0, Tap = 1, Fast = 2 };
enum class TextSpeed { Slow = 0, Normal = 1, Fast = 2, Instant = 3 };

class ReadingSettings {
public:
    static constexpr const char* kModeKey = "READING_MODE";
    static constexpr const char* kSpeedKey = "TEXT_SPEED";

    // The forced mode, else the stored one, else the process default.
    static ReadingMode Mode();
    static void SetMode(ReadingMode m);      // stores the preference
    static void Force(std::optional<ReadingMode> m);
    static void SetDefault(ReadingMode m);   // the mode used when nothing is stored or forced
    static TextSpeed Speed();
    static void SetSpeed(TextSpeed s);
    // Units typed per second; 0 for instant.
    static double UnitsPerSecond();
    // Seconds a line of `units` UTF-16 units stays whole before it may go, at the normal speed.
    static double ReadingSeconds(size_t units);

    // The run forces fast reading (headless runs and benchmarks, unless --reading says
    // otherwise): such a run keeps no mid-level resume point in the store.
    static bool ForcedFast();

    static std::optional<ReadingMode> ParseMode(const std::string& name);
    static const char* ModeName(ReadingMode m);
};

}  // namespace kemora
