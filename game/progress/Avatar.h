// The eleven photo slots, 0 to 10.
#pragma once

namespace kemora {

enum class Avatar {
    myAvatar = 0,
    G1Avatar = 1,
    G2Avatar = 2,
    G3Avatar = 3,
    AlonMan = 4,
    CoupleGirl = 5,
    CoupleMan = 6,
    FatWoman = 7,
    Waitress = 8,
    MaMa = 9,
    PaPa = 10,
};

constexpr int kAvatarCount = 11;

}  // namespace kemora
