// What the progress store reads from other subsystems without including them: the remote
// default of the avatar switch (from the ad settings) and the girl of the level being played
// (from the level state). The owning subsystem installs its reader when its first component is
// made; a reader that is not installed, or answers nothing, means "not there" (no ad manager,
// no level state), as before any such component existed.
#pragma once
#include <optional>

#include "game/progress/GirlType.h"

namespace kemora {

struct ProgressSources {
    // The ad settings' canShowAvt while an ad manager lives (installed by AdmobManager).
    static inline std::optional<bool> (*avatarSwitchDefault)() = nullptr;
    // The switch's value when no ad manager answers: the ad settings record's default
    // (AdmobManager.cpp checks that the two agree).
    static constexpr bool kAvatarSwitchRecordDefault = true;
    // The level state's girl while one lives (installed by GameManager).
    static inline std::optional<GirlType> (*levelGirl)() = nullptr;

    static std::optional<bool> AvatarSwitchDefault() {
        return avatarSwitchDefault ? avatarSwitchDefault() : std::nullopt;
    }
    static std::optional<GirlType> LevelGirl() { return levelGirl ? levelGirl() : std::nullopt; }
};

}  // namespace kemora
