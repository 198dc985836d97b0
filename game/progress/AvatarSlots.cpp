// Slot numbers to file names, as listed for the eleven photo slots.
#include "game/progress/AvatarSlots.h"

#include "engine/core/DataDir.h"

namespace kemora {

namespace {
// Indexed by the Avatar value, so the order must follow the enum: AlonMan = 4 finds
// "AlonManAvatar.png". A list shorter than kAvatarCount would still compile and leave null names
// at its end.
constexpr const char* kFiles[kAvatarCount] = {
    "myAvatar.png",         "G1Avatar.png",       "G2Avatar.png",         "G3Avatar.png",
    "AlonManAvatar.png",    "CoupleGirlAvatar.png", "CoupleManAvatar.png", "FatWomanAvatar.png",
    "WaitressAvatar.png",   "MaMaAvatar.png",     "PaPaAvatar.png",
};
}  // namespace

const char* AvatarSlots::FileName(Avatar slot) {
    int v = static_cast<int>(slot);
    return v >= 0 && v < kAvatarCount ? kFiles[v] : nullptr;
}

std::string AvatarSlots::SavePath(Avatar slot, const std::string& fallback) {
    const char* file = FileName(slot);
    return file ? DataDir::File(file) : fallback;
}

// The side characters are consecutive from CoupleGirl = 5, so taking off 4 numbers them from 1:
// Waitress 8 gives 4, the number KemoraData::SlotWord also takes for her.
int AvatarSlots::LayoutIndex(Avatar slot) {
    int v = static_cast<int>(slot);
    return v >= 5 && v <= 10 ? v - 4 : 0;
}

const char* AvatarSlots::GirlFileByType(GirlType type) {
    switch (type) {
        case GirlType::humorousPersonality: return "G2Avatar.png";
        case GirlType::mature: return "G3Avatar.png";
        default: return "G1Avatar.png";
    }
}

// Stored values run one above GirlType, so the two must not be mixed: 2 is G2 here, but GirlType 2
// is mature, G3.
const char* AvatarSlots::GirlFileByStored(int stored) {
    return stored == 2 ? "G2Avatar.png" : stored == 3 ? "G3Avatar.png" : "G1Avatar.png";
}

}  // namespace kemora
