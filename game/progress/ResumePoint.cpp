// The mid-level resume point in the store, beside the girl's own keys.
#include "game/progress/ResumePoint.h"

#include <cmath>

#include "engine/core/Prefs.h"
#include "game/progress/KemoraData.h"

namespace kemora::resume {

namespace {

constexpr ResumeKeys kKeys[3] = {
    {"RESUME_AT_1", "RESUME_LEVEL_1", "RESUME_HEARTS_1", "RESUME_GAME_1"},
    {"RESUME_AT_2", "RESUME_LEVEL_2", "RESUME_HEARTS_2", "RESUME_GAME_2"},
    {"RESUME_AT_3", "RESUME_LEVEL_3", "RESUME_HEARTS_3", "RESUME_GAME_3"},
};

constexpr double kLongestLevel = 3600;  // no level's timeline is longer

}  // namespace

const ResumeKeys* KeysOfStoredGirl() {
    // The same choice as the girl's own keys: 0 (none chosen) and 1 the first girl's.
    const int stored = Prefs::GetInt("GIRL_TYPE");
    if (stored < 0 || stored > 3) return nullptr;
    return &kKeys[stored == 0 ? 0 : stored - 1];
}

StartState Current() {
    return {KemoraData::GetLevel(), KemoraData::GetHeadSum(), KemoraData::GetMiniGamePlaying()};
}

void Keep(const StartState& start, double at) {
    const ResumeKeys* k = KeysOfStoredGirl();
    if (!k || !(at >= 0) || at > kLongestLevel) return;
    Prefs::SetFloat(k->at, static_cast<float>(at));
    Prefs::SetInt(k->level, start.level);
    Prefs::SetInt(k->hearts, start.hearts);
    Prefs::SetInt(k->miniGame, start.miniGame);
    Prefs::Save();
}

std::optional<double> Point() {
    const ResumeKeys* k = KeysOfStoredGirl();
    if (!k || !Prefs::HasKey(k->at)) return std::nullopt;
    const StartState now = Current();
    if (now.miniGame != 0) return std::nullopt;  // the runner takes the level up where it was
    if (!Prefs::HasKey(k->level) || Prefs::GetInt(k->level) != now.level) return std::nullopt;
    if (Prefs::GetInt(k->hearts) != now.hearts || Prefs::GetInt(k->miniGame) != now.miniGame) return std::nullopt;
    const double at = Prefs::GetFloat(k->at);
    if (!std::isfinite(at) || at <= 0 || at > kLongestLevel) return std::nullopt;
    return at;
}

void Forget() {
    const ResumeKeys* k = KeysOfStoredGirl();
    if (!k) return;
    for (const char* key : {k->at, k->level, k->hearts, k->miniGame}) Prefs::DeleteKey(key);
}

}  // namespace kemora::resume
