// Where a level resumes mid-way: the timeline time of the start of the last line shown whole,
// with the state the level started from (its level number, heart score and runner flag), per
// girl. The point is used only when the store still holds that same start state, so a point left
// behind by another level, a reset or an older build is never played from: the level then
// starts at its beginning, as a store without a point does.
#pragma once
#include <optional>

namespace kemora {

namespace resume {

// The keys of girl 0..2 ("RESUME_AT_N", "RESUME_LEVEL_N", "RESUME_HEARTS_N", "RESUME_GAME_N").
struct ResumeKeys {
    const char* at;
    const char* level;
    const char* hearts;
    const char* miniGame;
};
const ResumeKeys* KeysOfStoredGirl();

// The state a level starts from, read from the store now.
struct StartState {
    int level = 0;
    int hearts = 0;
    int miniGame = 0;
};
StartState Current();

// Keeps `at` for the level that started in `start` and saves the store.
void Keep(const StartState& start, double at);
// The time to resume the current level at, when the store holds a point for it.
std::optional<double> Point();
// Forgets the point of the selected girl (the store is saved with the rest).
void Forget();

}  // namespace resume

}  // namespace kemora
