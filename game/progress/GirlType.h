// The three girls' personalities and the mapping from the stored "GIRL_TYPE" (0 to 3).
#pragma once

namespace kemora {

enum class GirlType { dreamy = 0, humorousPersonality = 1, mature = 2 };

// Stored "GIRL_TYPE": 0 (none chosen) and 1 -> dreamy, 2 -> humorousPersonality, 3 -> mature.
// Anything else reads as dreamy.
inline GirlType GirlTypeFromStored(int stored) {
    switch (stored) {
        case 2: return GirlType::humorousPersonality;
        case 3: return GirlType::mature;
        default: return GirlType::dreamy;
    }
}

}  // namespace kemora
