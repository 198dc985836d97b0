// The player's three volumes, 0 to 100, stored in the preference store and applied to the
// mixer's groups at once: music ("VOLUME_MUSIC"), effects ("VOLUME_SFX") and the talking
// sounds of the speech bubbles ("VOLUME_VOICE"). An absent key means 100. The sound switch
// still mutes everything on top of these.
#pragma once
#include <string>

namespace kemora {

enum class VolumeKind { Music, Effects, Voices };

class SoundVolumes {
public:
    static int Get(VolumeKind kind);
    // Clamps to 0..100, stores and saves, and applies it to the mixer.
    static void Set(VolumeKind kind, int percent);
    // Puts every stored volume on the mixer (at start, and after the store was reset).
    static void Apply();
    // The mixer group a named effect sounds through: the talking clips are voices.
    static int BusOf(const std::string& clipName);
    static const char* Key(VolumeKind kind);
};

}  // namespace kemora
