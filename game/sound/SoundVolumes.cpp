/*
 * Links each volume kind to a preference key and a mixer bus, and turns its stored percentage into
 * a gain. Set writes the store before calling Apply, because Apply takes its values from there
 * through Get.
 */
#include "game/sound/SoundVolumes.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Prefs.h"

namespace kemora {

namespace {
int BusFor(VolumeKind kind) {
    switch (kind) {
        case VolumeKind::Music: return kBusMusic;
        case VolumeKind::Voices: return kBusVoices;
        case VolumeKind::Effects: break;
    }
    return kBusEffects;
}
}  // namespace

const char* SoundVolumes::Key(VolumeKind kind) {
    switch (kind) {
        case VolumeKind::Music: return "VOLUME_MUSIC";
        case VolumeKind::Voices: return "VOLUME_VOICE";
        case VolumeKind::Effects: break;
    }
    return "VOLUME_SFX";
}

// Clamped on reading as well as on writing, so a stored 250 still counts as 100.
int SoundVolumes::Get(VolumeKind kind) { return std::clamp(Prefs::GetInt(Key(kind), 100), 0, 100); }

void SoundVolumes::Set(VolumeKind kind, int percent) {
    Prefs::SetInt(Key(kind), std::clamp(percent, 0, 100));
    Prefs::Save();
    Apply();
}

void SoundVolumes::Apply() {
    // A stored 40 reaches its bus as 0.4.
    for (VolumeKind k : {VolumeKind::Music, VolumeKind::Effects, VolumeKind::Voices})
        AudioSystem::mixer().SetBusVolume(BusFor(k), float(Get(k)) / 100.0f);
}

int SoundVolumes::BusOf(const std::string& clipName) {
    // The match is exact, case included; any other name goes to the effects bus.
    return clipName == "GERL_TALK" || clipName == "Boy_TALK" || clipName == "Boy_TALK1" ? kBusVoices : kBusEffects;
}

}  // namespace kemora
