// Sound manager set-up over the recording device.
#include "tests/support/SoundRig.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "game/sound/SoundManager.h"

namespace kemora {

// Puts its own recording device into the audio system, then builds a manager object whose child
// holds the template player. Queries read names back from the device's play records. The audio
// system is given the address of a member, so the rig must outlive any playing.
SoundRig::SoundRig(World& world) {
    AudioSystem::SetDevice(&device_);
    GameObject* o = world.CreateObject("SoundManager");
    GameObject* tpl = world.CreateObject("SoundPlayer", &o->transform());
    auto* source = tpl->AddComponent<AudioSource>();
    auto* sm = o->AddComponent<SoundManager>();
    sm->audioSourceData = source;
    sm->audiTranform = o;
    for (const char* name : {"GERL_TALK", "Boy_TALK", "Boy_TALK1", "SHOW_SCORE_HEAD", "SHOW_SCORE_ZE",
                             "SHOW_SCORE_VOTAY", "SHOW_SCORE_FALSE"})
        sm->fxSoundsUI.push_back({name, AudioSystem::Clip(name)});
}

// Runs before device_ is destroyed, so no pointer to it is left behind.
SoundRig::~SoundRig() { AudioSystem::SetDevice(nullptr); }

std::vector<std::string> SoundRig::Played() const {
    std::vector<std::string> out;
    for (const PlayRecord& p : device_.plays()) out.push_back(p.clip);
    return out;
}

int SoundRig::Count(const std::string& name) const {
    // Kept in a variable because begin and end must come from the same copy.
    auto p = Played();
    return static_cast<int>(std::count(p.begin(), p.end(), name));
}

}  // namespace kemora
