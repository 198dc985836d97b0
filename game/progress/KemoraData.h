// Typed access to everything the game remembers between runs: the selected girl's level,
// heart score, mini-game flag and name (keys picked by the stored "GIRL_TYPE" at each call),
// the player's name, the sound and avatar switches and the per-character avatar layout.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/Sprite.h"
#include "game/progress/GirlType.h"

namespace kemora {

class Image;

class KemoraData {
public:
    KemoraData() = delete;

    // Cached avatar photos: set once, never cleared while the process runs.
    static std::unique_ptr<Sprite> manSpt;
    static std::unique_ptr<Sprite> GirlSpt;

    static int32_t GetGirType();
    static int32_t GetLevel();
    static void SetLevel(int32_t lv);
    static int32_t GetHeadSum();
    static void SetHeadSum(int32_t lv);
    // Heart arithmetic that cannot overflow: score + gain held to the 32-bit range the store
    // keeps (a gain may be negative, as the desktop skip's price is).
    static int32_t AddHearts(int32_t score, int32_t gain);
    static int32_t GetMiniGamePlaying();
    static void SetMiniGamePlaying(int32_t game);
    // Names are read as they are shown: see ShownName.
    static std::string GetNames();
    static void SetGetNameGirl(const std::string& namevl);
    static std::string GetmyName();
    // The player's name as shown: the stored one, or "Me" in the current language.
    static std::string MyNameShown();
    static void SetmyName(const std::string& isOn);
    // The most characters a name has: the name fields take no more, and a longer stored name
    // (a hand-written or older store) is cut to it when read.
    static constexpr size_t kMaxNameChars = 16;
    // A stored name as every label shows it: control characters (NUL, line breaks) left out,
    // at most kMaxNameChars characters, and plain text: a word joiner (U+2060, invisible) after
    // each "<" so no part of it reads as a colour or bold tag, wherever it is inserted.
    static std::string ShownName(const std::string& stored);
    static bool IsSoundOn();
    static void SetSound(bool isOn);
    static bool IsAvatarShow();
    static void SetAvatarShow(bool isOn);

    static void SetDataAvatar(bool isGirl, float scale, float XX, float YY, int32_t limit,
                              bool alonman, int32_t otherCrt);
    static float GetSacale(bool isGirl, bool alonman, int32_t otherCrt);
    static float GetXX(bool isGirl, bool alonman, int32_t otherCrt);
    static float GetYY(bool isGirl, bool alonman, int32_t otherCrt);
    static int32_t GetlIMIT(bool isGirl, bool alonman, int32_t otherCrt);

    static void LoadMyAvatar(Image* im);
    static void LoadGirAvatar(Image* im);

    // The layout slot word of a character: "CoupleGirl" ... "PaPa", "ALON", "GIRL" or "MAN".
    static std::string SlotWord(bool isGirl, bool alonman, int32_t otherCrt);
};

}  // namespace kemora
