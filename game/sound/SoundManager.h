// SoundManager: named sound effects on a fixed pool of players (round-robin slots) and the main
// menu's background music. One live instance, created in the menu scene, survives scene loads.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

// One named clip; the name is matched exactly, case included.
struct Sound {
    std::string name;
    std::shared_ptr<AudioClip> clip;
};

class SoundManager : public Component {
public:
    static Ref<SoundManager> instance;

    std::vector<Sound> fxSounds;       // PlaySFX: positional, pitch follows the time scale
    std::vector<Sound> fxSoundsIteam;  // PlaySFXIteam: positional, pitch left alone
    std::vector<Sound> fxSoundsUI;     // PlaySFXUI: non-positional; every name the game plays
    int soundCout = 50;
    Ref<AudioSource> audioSourceData;  // template of the pooled players
    Ref<AudioSource> audioSourceBG;    // the main menu's music
    float musicVolume = 0.6f;          // the menu music's own volume (the music group's on top)
    Ref<GameObject> audiTranform;      // parent of the pooled players
    std::vector<Ref<AudioSource>> listSoundData;

    void PlaySFXUI(const std::string& name);
    void PlaySFX(const std::string& name, GameObject* post, bool flowTarget);
    void PlaySFXIteam(const std::string& name, GameObject* post);
    void PlaySFXWithData(std::shared_ptr<AudioClip> cl, GameObject* post, bool flowTarget);
    void StopUi();
    void SetBGsound(bool isOn);
    // The menu music between scenes (through the MusicFade beside the manager; a cut without
    // one): in rises from silence, or from where a fade-out left it, and only with the sound
    // switch on (KemoraData::IsSoundOn); out sinks to silence and stops.
    void FadeMusicIn(bool soundOn);
    void FadeMusicOut();
    // Plays the music player, its clip first brought back (decoded off the main thread) if it
    // was let go while stopped.
    void PlayMusic();

    // The pool slot the next play uses (for inspection and tests).
    int nextSlot() const { return index; }
    // While the music is stopped its player holds no clip and the clip library lets the samples
    // go; they are decoded again (off the main thread where there are threads) when it is wanted.
    bool musicLoaded() const;

protected:
    void Awake() override;
    void Start() override;

private:
    enum class Kind { UI, Positional, Item };
    void PlayNamed(const std::vector<Sound>& list, const std::string& name, Kind kind,
                   GameObject* post);
    // Steps 3-8 of a play on the current slot.
    void PlayOnSlot(const std::shared_ptr<AudioClip>& clip, Kind kind, bool timePitch,
                    const std::string& label, int bus = 0);
    void ReleaseMusic();
    void ReclaimMusic();
    int index = 0;
    std::string musicName_;  // the clip of audioSourceBG, while it is released
};

}  // namespace kemora
