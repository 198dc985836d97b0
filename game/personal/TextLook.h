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
void SetSizePercent(int percent);
// SizePercent() / 100.
float Scale();
bool HighContrast();
void SetHighContrast(bool on);

}  // namespace kemora::textlook
