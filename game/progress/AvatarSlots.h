// The photo slot table: which file in the persistent data folder holds each slot's photo,
// and the two ways the current girl's file is chosen.
#pragma once
#include <string>

#include "game/progress/Avatar.h"
#include "game/progress/GirlType.h"

namespace kemora {

class AvatarSlots {
public:
    AvatarSlots() = delete;
    // "myAvatar.png" ... "PaPaAvatar.png"; nullptr for a value outside 0..10.
    static const char* FileName(Avatar slot);
    // The slot's full path, or `fallback` for a value outside the table.
    static std::string SavePath(Avatar slot, const std::string& fallback);
    // Layout index of a side character (CoupleGirl 1 ... PaPa 6), 0 for the others.
    static int LayoutIndex(Avatar slot);
    // The girl's file by the level's girl: dreamy G1, humorousPersonality G2, mature G3.
    static const char* GirlFileByType(GirlType type);
    // The girl's file by the stored "GIRL_TYPE": 2 G2, 3 G3, anything else G1.
    static const char* GirlFileByStored(int stored);
};

}  // namespace kemora
