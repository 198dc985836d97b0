// The player's reading preferences, one accessor each: text size (100, 125 or 150 %, stored
// under "TEXT_SIZE") for bubbles, answers and panels, and high-contrast speech bubbles
// ("HIGH_CONTRAST", 1 on) whose text reads at 4.5:1 or better on its bubble.
#pragma once
#include <glm/glm.hpp>

namespace kemora::textlook {

// The girl's bubble text in high contrast: deep plum on her pink bubble (about 6:1).
inline constexpr glm::vec4 kGirlContrastText{0x3B / 255.0f, 0x12 / 255.0f, 0x24 / 255.0f, 1.0f};

// 100, 125 or 150 (anything else stored reads as 100).
int SizePercent();
// Stores the size and applies it at once to every text that follows it (Text::followsReading).
void SetSizePercent(int percent);
// The stored size to the texts that follow it; each scene build calls it.
void Apply();
// SizePercent() / 100.
float Scale();
bool HighContrast();
void SetHighContrast(bool on);

}  // namespace kemora::textlook
