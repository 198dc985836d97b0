// The sound manager object of the menu scene: the twelve named effects, the pool's template
// player and parent, and the menu music.
#pragma once

namespace kemora {
class World;
class SoundManager;

// Names of the effect clips the game plays (content/sounds/<name>.wav).
extern const char* const kGameSoundNames[12];

// Creates the "SoundManager" object with its lists filled from content/sounds. The music starts
// when the sound switch of the preferences is on.
SoundManager* AddSoundManager(World& world);

// Starts decoding the menu music (24 s, resampled to the device's rate) on a worker thread, so
// the first frame does not wait for it; the music sounds as soon as it is in. Windowed runs
// call it before the first scene is built.
void PreloadMenuMusic();
}  // namespace kemora
