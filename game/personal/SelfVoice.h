// The player's self-voicing switch: stored under "SELF_VOICE" (1 on, absent or 0 off), set from
// the settings panel's toggle or the V key anywhere (not while a text field takes typing).
// Turning it on or off says so in the game's language, so a player who cannot read the screen
// hears that the key worked.
#pragma once

namespace kemora {

class World;

class SelfVoice {
public:
    static constexpr const char* kKey = "SELF_VOICE";
    // Puts the stored switch on the speech layer (at start, and after the store was reset).
    static void Restore();
    static bool On();
    // Stores and saves the switch, applies it, and announces it.
    static void Set(bool on);
    // The V key, read in the world's input phase.
    static void InstallKey(World& world);
};

}  // namespace kemora
