// The reading row of the settings panel's general page: the reading mode (auto, tap, fast) and
// the text speed (slow, normal, fast, instant), stored as "READING_MODE" and "TEXT_SPEED".
#pragma once

namespace kemora {

class Transform;

// Builds the two rows on the general page, their centres at `readingY` and `speedY` (each a
// caption and its segments, named "ReadingLabel", "ReadingMode N", "TextSpeedLabel", "TextSpeed N").
void BuildReadingSettingsRow(Transform& page, float readingY, float speedY);

}  // namespace kemora
