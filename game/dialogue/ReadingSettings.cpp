// Reading mode and text speed over the preference store.
#include "game/dialogue/ReadingSettings.h"

#include <algorithm>

#include "engine/core/Prefs.h"

namespace kemora {

namespace {
// Settles how lines are read from two process-wide values kept here and the preference store.
// Nothing read from the store is cached, so a changed mode or speed counts from the next call.
std::optional<ReadingMode> forced;
ReadingMode fallback = ReadingMode::Fast;
}  // namespace

ReadingMode ReadingSettings::Mode() {
    if (forced) return *forced;
    // The -1 for a missing key fails the range check below, so an unset and an out-of-range value
    // both end at the default.
    int v = Prefs::GetInt(kModeKey, -1);
    if (v >= 0 && v <= 2) return static_cast<ReadingMode>(v);
    return fallback;
}

// Fast mode that comes from the preference or the default does not count here.
bool ReadingSettings::ForcedFast() { return forced && *forced == ReadingMode::Fast; }

void ReadingSettings::SetMode(ReadingMode m) { Prefs::SetInt(kModeKey, static_cast<int>(m)); }
// An empty value lifts the override, and the stored mode shows through again.
void ReadingSettings::Force(std::optional<ReadingMode> m) { forced = m; }
void ReadingSettings::SetDefault(ReadingMode m) { fallback = m; }

TextSpeed ReadingSettings::Speed() {
    int v = Prefs::GetInt(kSpeedKey, static_cast<int>(TextSpeed::Normal));
    return v >= 0 && v <= 3 ? static_cast<TextSpeed>(v) : TextSpeed::Normal;
}

void ReadingSettings::SetSpeed(TextSpeed s) { Prefs::SetInt(kSpeedKey, static_cast<int>(s)); }

double ReadingSettings::UnitsPerSecond() {
    switch (Speed()) {
        case TextSpeed::Slow: return 30;
        case TextSpeed::Normal: return 50;
        case TextSpeed::Fast: return 80;
        // Not a rate: a caller must test for 0 before dividing, as the typing routine does.
        case TextSpeed::Instant: return 0;
    }
    return 50;
}

double ReadingSettings::ReadingSeconds(size_t units) {
    // The floor holds up to 20 units; 65 units give 0.6 + 5 = 5.6 seconds.
    return std::max(2.2, 0.6 + static_cast<double>(units) / 13.0);
}

std::optional<ReadingMode> ReadingSettings::ParseMode(const std::string& name) {
    if (name == "auto") return ReadingMode::Auto;
    if (name == "tap") return ReadingMode::Tap;
    if (name == "fast") return ReadingMode::Fast;
    return std::nullopt;
}

const char* ReadingSettings::ModeName(ReadingMode m) {
    switch (m) {
        case ReadingMode::Auto: return "auto";
        case ReadingMode::Tap: return "tap";
        case ReadingMode::Fast: return "fast";
    }
    return "?";
}

}  // namespace kemora
