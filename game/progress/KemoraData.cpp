// Per-girl keys come from the girls' key table (GirlKeys.h) picked by the stored "GIRL_TYPE"; a
// value outside 0..3 selects no key (reads give 0 or "", writes write nothing but still flush).
#include "game/progress/KemoraData.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

#include "engine/core/DataDir.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/services/ImageCodec.h"
#include "engine/ui/Graphic.h"
#include "game/progress/GirlKeys.h"
#include "game/progress/ProgressSources.h"

namespace kemora {

// Keeps the player's saved state in Prefs (level, hearts, names, sound and avatar switches, avatar
// layouts) and puts the two avatar photos on screen. Per-girl getters and setters look the girl up
// again on each call, so a change of "GIRL_TYPE" redirects the very next read or write. Names are
// stored as given and cleaned on the way out by ShownName. The two sprites here are loaded on
// first use and then shared: images receive a plain pointer, while ownership stays with these
// statics.
std::unique_ptr<Sprite> KemoraData::manSpt;
std::unique_ptr<Sprite> KemoraData::GirlSpt;

namespace {

const GirlKeys* Keys() {
    return KeysOfStored(Prefs::GetInt("GIRL_TYPE"));
}

// The caller names a field of the key table, not a key: with "GIRL_TYPE" 2, &GirlKeys::heart reads
// "HEAD_SUM_2".
int32_t ReadInt(const char* GirlKeys::*field) {
    const GirlKeys* k = Keys();
    return k ? Prefs::GetInt(k->*field) : 0;
}

void WriteInt(const char* GirlKeys::*field, int32_t value) {
    if (const GirlKeys* k = Keys()) Prefs::SetInt(k->*field, value);
    Prefs::Save();
}

// Steps 2 to 5 of the avatar loaders: decode the PNG file into a fresh texture and show a
// sprite covering all of it, pivot at the centre. Nothing happens when the file is missing.
std::unique_ptr<Sprite> LoadAvatarFile(const std::string& fileName) {
    // A null result covers both a missing and an undecodable file, so callers need just one test
    // before replacing what they hold.
    std::string path = DataDir::File(fileName);
    if (!std::filesystem::exists(path)) return nullptr;
    std::optional<Bitmap> bmp = ImageCodec::DecodeFile(path, ImageCodec::DisplayMaxSize());
    if (!bmp) return nullptr;  // the decoder logged why
    return Sprite::FromPixels(bmp->width, bmp->height, std::move(bmp->rgba), fileName);
}

}  // namespace

int32_t KemoraData::GetGirType() {
    // Zero-based, unlike the stored value: 2 gives 1 and 3 gives 2. An out-of-range 7 gives 0
    // here, although Keys() finds no keys for it.
    return static_cast<int32_t>(GirlTypeFromStored(Prefs::GetInt("GIRL_TYPE")));
}

int32_t KemoraData::GetLevel() {
    // A hand-written level outside the story (below 0, beyond the finished 34) plays from the
    // start; the stored value stays as it is until the player's own play writes a new one.
    int32_t lv = ReadInt(&GirlKeys::level);
    // 34 itself is valid and returned unchanged; 35 and -1 both read as 0.
    if (lv < 0 || lv > 34) {
        // Remembers the last value reported, so repeated reads of the same bad level log once.
        // Starting at 0 is harmless because 0 is in range and never gets here.
        static int32_t warned = 0;
        if (warned != lv) Log::Warning("PREFS: stored level " + std::to_string(lv) + " lies outside 0..34; played from level 0");
        warned = lv;
        return 0;
    }
    return lv;
}

void KemoraData::SetLevel(int32_t lv) {
    // No range check on writing: a 40 would be stored as it is and read back as 0 by GetLevel.
    if (const GirlKeys* k = Keys()) Prefs::SetInt(k->level, lv);
    if (Prefs::GetInt("GIRL_TYPE") == 1) Log::Info("Vừa lưu LEVEL_1 " + std::to_string(lv));
    Log::Info("Vừa lưu  d " + std::to_string(lv));
    Prefs::Save();
}

int32_t KemoraData::GetHeadSum() { return ReadInt(&GirlKeys::heart); }
void KemoraData::SetHeadSum(int32_t lv) { WriteInt(&GirlKeys::heart, lv); }
int32_t KemoraData::AddHearts(int32_t score, int32_t gain) {
    // Summed in 64 bits because signed 32-bit overflow is undefined; 2147483647 plus 1 stays at
    // 2147483647. Nothing is stored here.
    const int64_t sum = static_cast<int64_t>(score) + static_cast<int64_t>(gain);
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

int32_t KemoraData::GetMiniGamePlaying() { return ReadInt(&GirlKeys::miniGame); }
void KemoraData::SetMiniGamePlaying(int32_t game) { WriteInt(&GirlKeys::miniGame, game); }

// Cleans a name for display without touching the stored one. The limit counts UTF-8 characters,
// not bytes, and added word joiners don't count towards it.
std::string KemoraData::ShownName(const std::string& stored) {
    static const std::string kWordJoiner = "\xE2\x81\xA0";
    std::string out;
    size_t chars = 0;
    for (size_t i = 0; i < stored.size() && chars < kMaxNameChars;) {
        const unsigned char c = static_cast<unsigned char>(stored[i]);
        // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes; 0xE1 >> 4 is 14, so three.
        // A stray continuation byte passes as one.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A character cut off at the end is shortened to the bytes left, which also keeps i within
        // the string for the compare below.
        if (i + len > stored.size()) len = stored.size() - i;
        if (c < 0x20 || c == 0x7F) {  // NUL, tabs, line breaks: never part of a name on screen
            i += len;
            continue;
        }
        out.append(stored, i, len);
        ++chars;
        i += len;
        // Separates '<' from what follows, so "<b>" no longer reads as a tag. A joiner already
        // there is not doubled; a '<' at the very end gets one too.
        if (c == '<' && stored.compare(i, kWordJoiner.size(), kWordJoiner) != 0) out += kWordJoiner;
    }
    return out;
}

std::string KemoraData::GetNames() {
    const GirlKeys* k = Keys();
    if (!k) return "";
    std::string localized = Localization::Get(k->defaultName);
    std::string stored = ShownName(Prefs::GetString(k->name));
    // Tested after cleaning, so a name made only of control characters also falls back to the
    // default.
    return stored.empty() ? localized : stored;
}

void KemoraData::SetGetNameGirl(const std::string& namevl) {
    if (const GirlKeys* k = Keys()) Prefs::SetString(k->name, namevl);
    Prefs::Save();
}

std::string KemoraData::GetmyName() {
    std::string name = ShownName(Prefs::GetString("MY_NAME"));
    // Fixed "Me" in every language; MyNameShown is the localised counterpart.
    return name.empty() ? "Me" : name;
}

std::string KemoraData::MyNameShown() {
    std::string name = ShownName(Prefs::GetString("MY_NAME"));
    return name.empty() ? Localization::Get("Me") : name;
}

void KemoraData::SetmyName(const std::string& isOn) {
    Prefs::SetString("MY_NAME", isOn);
    Prefs::Save();
}

// Stored inverted: 0 is on, 1 is off.
bool KemoraData::IsSoundOn() { return !Prefs::HasKey("SOUND") || Prefs::GetInt("SOUND") == 0; }

void KemoraData::SetSound(bool isOn) {
    Prefs::SetInt("SOUND", isOn ? 0 : 1);
    Prefs::Save();
}

bool KemoraData::IsAvatarShow() {
    if (Prefs::HasKey("AVATAR_SHOW")) return Prefs::GetInt("AVATAR_SHOW") != 0;
    // Until the player touches the switch it follows the remote default at every call.
    std::optional<bool> remote = ProgressSources::AvatarSwitchDefault();
    if (!remote) {
        Log::Warning("IsAvatarShow: no ad manager to read canShowAvt from; using the record default");
        return ProgressSources::kAvatarSwitchRecordDefault;
    }
    return *remote;
}

void KemoraData::SetAvatarShow(bool isOn) {
    Prefs::SetInt("AVATAR_SHOW", isOn ? 1 : 0);
    Prefs::Save();
}

std::string KemoraData::SlotWord(bool isGirl, bool alonman, int32_t otherCrt) {
    // otherCrt outranks alonman, which outranks isGirl: (true, true, 3) gives "FatWoman", (true,
    // true, 0) gives "ALON". The words form part of stored keys, so renaming one orphans its saved
    // layout.
    switch (otherCrt) {
        case 1: return "CoupleGirl";
        case 2: return "CoupleMan";
        case 3: return "FatWoman";
        case 4: return "Waitress";
        case 5: return "MaMa";
        case 6: return "PaPa";
        default: break;
    }
    if (alonman) return "ALON";
    return isGirl ? "GIRL" : "MAN";
}

void KemoraData::SetDataAvatar(bool isGirl, float scale, float XX, float YY, int32_t limit,
                               bool alonman, int32_t otherCrt) {
    std::string slot = SlotWord(isGirl, alonman, otherCrt);
    Prefs::SetFloat("AVATAR_SCALE_" + slot, scale);
    Prefs::SetFloat("AVATAR_XX_" + slot, XX);
    Prefs::SetFloat("AVATAR_YY_" + slot, YY);
    Prefs::SetInt("AVATAR_LIMIT_" + slot, limit);
    // No flush: the next flushing write saves it.
}

float KemoraData::GetSacale(bool isGirl, bool alonman, int32_t otherCrt) {
    return Prefs::GetFloat("AVATAR_SCALE_" + SlotWord(isGirl, alonman, otherCrt));
}
float KemoraData::GetXX(bool isGirl, bool alonman, int32_t otherCrt) {
    return Prefs::GetFloat("AVATAR_XX_" + SlotWord(isGirl, alonman, otherCrt));
}
float KemoraData::GetYY(bool isGirl, bool alonman, int32_t otherCrt) {
    return Prefs::GetFloat("AVATAR_YY_" + SlotWord(isGirl, alonman, otherCrt));
}
int32_t KemoraData::GetlIMIT(bool isGirl, bool alonman, int32_t otherCrt) {
    return Prefs::GetInt("AVATAR_LIMIT_" + SlotWord(isGirl, alonman, otherCrt));
}

void KemoraData::LoadMyAvatar(Image* im) {
    if (!im) return;
    // Once loaded, the file is not read again until manSpt is emptied. A failed load leaves it
    // empty, so the next call retries.
    if (manSpt) {
        im->SetSprite(manSpt.get());
        return;
    }
    if (auto sprite = LoadAvatarFile("myAvatar.png")) {
        manSpt = std::move(sprite);
        im->SetSprite(manSpt.get());
    }
}

void KemoraData::LoadGirAvatar(Image* im) {
    if (!im) return;
    // The held sprite does not record whose photo it is, so GirlSpt must be emptied before another
    // girl's photo can appear.
    if (GirlSpt) {
        im->SetSprite(GirlSpt.get());
        return;
    }
    Log::Info("chưa có ảnh girl");
    // Chosen by the level state's girl, not by the stored choice.
    std::optional<GirlType> levelGirl = ProgressSources::LevelGirl();
    if (!levelGirl) {
        Log::Warning("LoadGirAvatar: no level state to choose the girl's photo by");
        return;
    }
    GirlType g = *levelGirl;
    const char* file = g == GirlType::mature ? "G3Avatar.png"
                       : g == GirlType::humorousPersonality ? "G2Avatar.png"
                                                            : "G1Avatar.png";
    if (auto sprite = LoadAvatarFile(file)) {
        // Ownership moves first; the local pointer is empty afterwards, so the image takes its
        // pointer from GirlSpt.
        GirlSpt = std::move(sprite);
        im->SetSprite(GirlSpt.get());
    }
}

}  // namespace kemora
