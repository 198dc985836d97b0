// The screen a player sees when the level to play was refused by the content reader (a broken
// or unreadable file): a clear message in the player's language with the file and place, then
// back to the menu. The game never plays a half-read level and never stops.
#pragma once
#include <string>

#include "engine/core/Component.h"

namespace kemora {
class World;

class LevelRefusedScreen : public Component {
public:
    static constexpr const char* kTerm = "UI_LevelRefused";
    static constexpr float kBackToMenuSeconds = 4.0f;
    std::string reason;  // the reader's line: file, place, what is wrong

    void Start() override;
    void Update() override;

private:
    double backAt_ = 0;
    bool leaving_ = false;
};

// Shows the screen for level `index` (one log line) and goes back to the menu after a while.
void ShowLevelRefused(World& world, int index, const std::string& reason);

}  // namespace kemora
