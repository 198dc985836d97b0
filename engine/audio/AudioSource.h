// A sound player on a game object: a clip with volume, pitch, loop and spatial blend, played on
// the current audio device's mixer. Play restarts the clip; PlayOneShot layers a clip over
// whatever the player still sounds; Stop silences both. Disabling the component stops it.
//
//   auto* src = obj->AddComponent<AudioSource>();
//   src->SetClip("menu_music"); src->loop = true; src->Play();
//   src->PlayOneShot(AudioSystem::Clip("GERL_TALK"));
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Component.h"

namespace kemora {

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = false;  // plays whenever the player becomes enabled
    // 0: plain stereo; 1: positional — panned by where the object is across the main camera's view.
    float spatialBlend = 0;
    // The mixer group it sounds through (music, effects, voices), read when a sound starts.
    int bus = kBusEffects;

    float volume() const { return volume_; }
    float pitch() const { return pitch_; }
    // Both reach what is sounding at once.
    void SetVolume(float volume);
    void SetPitch(float pitch);
    // clip = the content/sounds clip of that name; false (clip unchanged) when there is none.
    bool SetClip(const std::string& name);

    void Play();
    void Stop();
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1.0f);
    // True while the clip or any one-shot of this player still sounds.
    bool isPlaying() const;
    // The mixer voice of the clip Play started (0 when none).
    VoiceId voice() const { return voice_; }
    // Copies every setting (clip, volume, pitch, loop, spatial blend, play on awake, group), not the
    // sounding voices: what making a player from a template needs.
    void CopySettingsFrom(const AudioSource& other);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    float Pan() const;
    struct Shot {
        VoiceId voice;
        float scale;
    };
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    VoiceId voice_ = 0;
    std::vector<Shot> shots_;
};

}  // namespace kemora
