// The staging check: plays a level's timeline in game time, ten steps a second, on a headless
// stage built as the game builds it (the real characters, props, bubbles and camera), once for
// each girl and each branch she can reach, and reports what a player would see wrong:
//   "bodies overlap"      two actors closer than a body's width, or their heads on one spot
//                         of the screen, unless a beat brings them together (a hug, holding hands)
//   "sits on air"         an actor in a sitting pose with no seat under the hips
//   "stands in a seat"    an actor standing inside a chair, bench or sofa
//   "prop on the ground"  a thing carried in a hand (ring, gift, umbrella...) lying on the floor
//   "speaks off screen"   a speaker's face, or its bubble, outside the camera's view (a voice
//                         on the telephone to someone in view on the other end is heard so)
//   "feet slide"          a foot on the ground moving faster than the tolerance (a glide, a
//                         walk sideways, steps too short for the travel)
//   "no seat"             a sit beat naming a seat the level lacks
// Each finding says the level, the time, the girl, the section and the actors.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "scenes/level/LevelContent.h"

namespace kemora {

struct StagingFinding {
    std::string file;
    double at = 0;
    std::string girl;     // "dreamy", "humorous", "mature"
    std::string section;  // "opening" or the branch group
    std::string rule;     // one of the rule names above
    std::string actors;   // who (or which prop), comma-separated
    std::string Line() const;
};

struct StagingLimits {
    double step = 0.1;            // seconds of game time between looks
    float bodyGap = 0.45f;        // metres between two actors' hips, on the ground
    float headGap = 0.62f;        // metres between two faces across the screen (a head with its hair is 0.6 across)
    float handReach = 0.25f;      // metres from a hand that still counts as held
    float footSlide = 0.6f;       // metres a second a planted foot may move (a landing settles a little)
    int width = 1280, height = 720;  // the screen the camera frames
};

// Actor states that bring two actors together (their bodies may touch).
bool StateBringsTogether(const std::string& state);

// One level for one girl (0 to 2), one branch group ("" for the opening alone) and a stored
// heart score (none: every beat, whatever the score). Findings of one rule and actors are
// reported once per stretch of time, at its start.
std::vector<StagingFinding> CheckLevelStaging(const LevelData& level, int girl, const std::string& group,
                                              const StagingLimits& limits = {}, std::optional<int> hearts = std::nullopt);
// Every level, every girl, the opening and each branch she can reach (every group of the last
// level: the endings), once for each band of the heart score the level's beats tell apart.
std::vector<StagingFinding> CheckStaging(const std::vector<LevelData>& levels, const StagingLimits& limits = {});

}  // namespace kemora
