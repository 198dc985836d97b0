// Player state over mixer voices: one voice for the clip, one per layered one-shot.
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"

namespace kemora {

// Reaches sounds already playing. One-shots keep their own scale: volume 0.5 with scale 0.8 plays
// at 0.4.
void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    Mixer& m = AudioSystem::mixer();
    if (voice_) m.SetVolume(voice_, volume_);
    for (const Shot& s : shots_) m.SetVolume(s.voice, volume_ * s.scale);
}

void AudioSource::SetPitch(float pitch) {
    pitch_ = pitch;
    Mixer& m = AudioSystem::mixer();
    if (voice_) m.SetPitch(voice_, pitch_);
    for (const Shot& s : shots_) m.SetPitch(s.voice, pitch_);
}

// An unknown name leaves the old clip in place. A new clip is heard from the next Play; a voice
// already running is not touched.
bool AudioSource::SetClip(const std::string& name) {
    auto c = AudioSystem::Clip(name);
    if (!c) return false;
    clip = std::move(c);
    return true;
}

// With an orthographic size of 5 and an aspect of 2 the half width is 10, so a source 5 units
// right of the camera gives 0.5, and a spatialBlend of 0.5 halves that to 0.25. Beyond the view's
// edge the side stays at -1 or 1.
float AudioSource::Pan() const {
    if (spatialBlend <= 0) return 0;
    Camera* cam = Camera::main();
    if (!cam) return 0;
    float halfWidth = cam->orthographic ? cam->orthographicSize * cam->aspect() : 5.0f;
    glm::vec3 local = glm::vec3(cam->View() * glm::vec4(transform().position(), 1.0f));
    float side = halfWidth > 0 ? std::clamp(local.x / halfWidth, -1.0f, 1.0f) : 0.0f;
    return std::clamp(spatialBlend, 0.0f, 1.0f) * side;
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Log::Warning("AUDIO: cannot play the disabled player " + gameObject().name);
        return;
    }
    Mixer& m = AudioSystem::mixer();
    if (voice_) m.Stop(voice_);
    // Cleared before the clip check, so playing with no clip stops the old sound and leaves no
    // stale id. Layered one-shots go on.
    voice_ = 0;
    if (!clip) return;
    voice_ = m.Play(clip, {.volume = volume_, .pitch = pitch_, .loop = loop, .pan = Pan(), .bus = bus});
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot) return;
    if (!isActiveAndEnabled()) {
        Log::Warning("AUDIO: cannot play the disabled player " + gameObject().name);
        return;
    }
    Mixer& m = AudioSystem::mixer();
    // Finished one-shots are dropped here, which keeps the list from growing with every shot.
    std::erase_if(shots_, [&](const Shot& s) { return !m.IsPlaying(s.voice); });
    VoiceId v = m.Play(std::move(oneShot),
                       {.volume = volume_ * volumeScale, .pitch = pitch_, .loop = false, .pan = Pan(), .bus = bus});
    // A zero id means that no voice was started, so there is nothing to track.
    if (v) shots_.push_back({v, volumeScale});
}

void AudioSource::Stop() {
    Mixer& m = AudioSystem::mixer();
    if (voice_) m.Stop(voice_);
    voice_ = 0;
    for (const Shot& s : shots_) m.Stop(s.voice);
    shots_.clear();
}

bool AudioSource::isPlaying() const {
    Mixer& m = AudioSystem::mixer();
    if (voice_ && m.IsPlaying(voice_)) return true;
    return std::any_of(shots_.begin(), shots_.end(),
                       [&](const Shot& s) { return m.IsPlaying(s.voice); });
}

// Copies settings only: voices stay with their own player, and those already sounding keep their
// volume and pitch.
void AudioSource::CopySettingsFrom(const AudioSource& other) {
    clip = other.clip;
    loop = other.loop;
    playOnAwake = other.playOnAwake;
    spatialBlend = other.spatialBlend;
    bus = other.bus;
    volume_ = other.volume_;
    pitch_ = other.pitch_;
}

// Runs on every enable, so a player switched off and on again starts its clip from the beginning.
void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }
// After OnDisable this finds no voices left, and the second Stop does nothing.
void AudioSource::OnDestroy() { Stop(); }

}  // namespace kemora
