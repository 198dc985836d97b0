/*
 * Keeps the stored self-voicing switch and the speech layer in step: Restore copies stored to
 * live, while Set, also reached from the V key hook, writes both.
 */
#include "game/personal/SelfVoice.h"

#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/services/Speech.h"
#include "engine/ui/Selectable.h"

namespace kemora {

void SelfVoice::Restore() { Speech::SetEnabled(Prefs::GetInt(kKey, 0) != 0); }

bool SelfVoice::On() { return Prefs::GetInt(kKey, 0) != 0; }

void SelfVoice::Set(bool on) {
    // Skipped only when store and speech layer both match already; if they differ, the switch is
    // applied and announced again.
    if (on == On() && on == Speech::enabled()) return;
    Prefs::SetInt(kKey, on ? 1 : 0);
    Prefs::Save();
    Speech::SetEnabled(on);
    Log::Info(on ? "VOICE: reading aloud on" : "VOICE: reading aloud off");
    Speech::SayAlways(Localization::Get(on ? "UI_SelfVoiceOn" : "UI_SelfVoiceOff"), Speech::kInterrupt);
}

void SelfVoice::InstallKey(World& world) {
    world.AddHook(FramePhase::Input, [&world] {
        if (InputField::focused()) return;  // a typed "v" belongs to the name being written
        if (world.input().GetKeyDown(Key::V)) Set(!On());
    });
}

}  // namespace kemora
