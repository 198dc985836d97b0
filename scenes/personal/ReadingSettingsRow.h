// The reading row of the settings panel's general page: the reading mode (auto, tap, fast) and
// the text speed (slow, normal, fast, instant), stored as "READING_MODE" and "TEXT_SPEED".
#pragma once

namespace kemora {

class Transform;

// Builds the row at the bottom of the general page (nothing in runs that keep the seed scene).
void BuildReadingSettingsRow(Transform& page);

}  // namespace kemora
