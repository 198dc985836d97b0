// The one table of the per-girl preference keys: each girl's level, heart score, mini-game flag,
// name and choices, with the name shown until the player renames her. Every reader and writer of these
// keys (the progress store, the menu cards, the settings' reset) goes through it.
#pragma once

#include "game/progress/GirlType.h"

namespace kemora {

struct GirlKeys {
    const char* level;        // "LEVEL_N": the next level to play (0 = story not begun)
    const char* heart;        // "HEAD_SUM_N": the heart score
    const char* miniGame;     // "GAME_PLAY_N": 1 while the level's runner is being played
    const char* name;         // "GN_NAME": the name the player gave her ("" = default)
    const char* defaultName;  // the localisation key of her default name
    const char* choices;      // "CHOICES_N": what the player chose in her story (StoryChoices)
};

inline constexpr GirlKeys kGirlPrefKeys[3] = {
    {"LEVEL_1", "HEAD_SUM_1", "GAME_PLAY_1", "G1_NAME", "An Nhiên", "CHOICES_1"},
    {"LEVEL_2", "HEAD_SUM_2", "GAME_PLAY_2", "G2_NAME", "Diễm My", "CHOICES_2"},
    {"LEVEL_3", "HEAD_SUM_3", "GAME_PLAY_3", "G3_NAME", "Tuyết Nhi", "CHOICES_3"},
};

// The keys of a girl; nullptr for a value outside the three personalities.
inline const GirlKeys* KeysOf(GirlType t) {
    const int i = static_cast<int>(t);
    return i >= 0 && i <= 2 ? &kGirlPrefKeys[i] : nullptr;
}

// The keys selected by a stored "GIRL_TYPE": 0 (none chosen) and 1 give the first girl's, 2 and 3
// the others'; any other value selects none (reads give 0 or "", writes write nothing).
inline const GirlKeys* KeysOfStored(int stored) {
    if (stored < 0 || stored > 3) return nullptr;
    return &kGirlPrefKeys[stored == 0 ? 0 : stored - 1];
}

}  // namespace kemora
