/*
 * Keeps the reading settings in the preferences and hands the text size on to Text::readingScale;
 * the size is checked both when stored and when read, so a stray 110 counts as 100.
 */
#include "game/dialogue/TextLook.h"

#include "engine/core/Prefs.h"
#include "engine/ui/Graphic.h"

namespace kemora::textlook {

int SizePercent() {
    const int p = Prefs::GetInt("TEXT_SIZE", 100);
    return p == 125 || p == 150 ? p : 100;
}

void SetSizePercent(int percent) {
    Prefs::SetInt("TEXT_SIZE", percent == 125 || percent == 150 ? percent : 100);
    Prefs::Save();
    Apply();
}

void Apply() { Text::readingScale = Scale(); }

float Scale() { return float(SizePercent()) / 100.0f; }

bool HighContrast() { return Prefs::GetInt("HIGH_CONTRAST", 0) != 0; }

void SetHighContrast(bool on) {
    Prefs::SetInt("HIGH_CONTRAST", on ? 1 : 0);
    Prefs::Save();
}

}  // namespace kemora::textlook
