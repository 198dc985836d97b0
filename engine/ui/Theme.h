// The game's visual theme: warm romance colours (soft pinks, creams, a deep rose for text),
// rounded panels and text sizes that stay readable on a phone. Values are in canvas units of
// the 1280 x 720 reference canvas; widget builders (scenes/ui/Widgets.h) read them.
#pragma once
#include <glm/glm.hpp>

namespace kemora::theme {

constexpr glm::vec4 Rgb(unsigned rgb, float alpha = 1.0f) {
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
            float(rgb & 0xFF) / 255.0f, alpha};
}

// Surfaces.
inline constexpr glm::vec4 kBackground = Rgb(0xFFF1EA);     // warm cream, behind everything
inline constexpr glm::vec4 kPanel = Rgb(0xFFFAF5);          // card / panel face
inline constexpr glm::vec4 kPanelBorder = Rgb(0xF4C6D0);    // soft pink edge of panels
inline constexpr glm::vec4 kPanelTint = Rgb(0xFDE3E8);      // a pink panel (headers, bubbles)
inline constexpr glm::vec4 kScrim = Rgb(0x3B1F2B, 0.45f);   // dims the scene behind a dialog

// Accents.
inline constexpr glm::vec4 kPrimary = Rgb(0xE8758F);        // rose: main buttons, fills
inline constexpr glm::vec4 kPrimaryDark = Rgb(0xC9536F);    // pressed rose, outlines
inline constexpr glm::vec4 kSecondary = Rgb(0xF9D5DC);      // blush: secondary buttons
inline constexpr glm::vec4 kAccent = Rgb(0xF2B36B);         // honey: hearts count, highlights
inline constexpr glm::vec4 kHeart = Rgb(0xE5486A);          // heart red
inline constexpr glm::vec4 kTrack = Rgb(0xF3DCE1);          // slider / progress track
inline constexpr glm::vec4 kFocusRing = Rgb(0x7A1F45);      // keyboard / pad focus outline
inline constexpr glm::vec4 kWarning = Rgb(0xB3261E);        // destructive choices (erase, reset)

// Text.
inline constexpr glm::vec4 kText = Rgb(0x4A2433);           // deep plum-rose, body text
inline constexpr glm::vec4 kTextMuted = Rgb(0x8C6470);      // hints, placeholders
inline constexpr glm::vec4 kTextOnPrimary = Rgb(0xFFFFFF);  // labels on rose buttons

// Widget state tints (multiplied with the widget's colour).
inline constexpr glm::vec4 kHoverTint{1.06f, 1.04f, 1.04f, 1.0f};
inline constexpr glm::vec4 kPressedTint{0.86f, 0.82f, 0.84f, 1.0f};
inline constexpr glm::vec4 kDisabledTint{0.85f, 0.82f, 0.83f, 0.55f};

// Shapes.
inline constexpr float kPanelRadius = 28.0f;
inline constexpr float kButtonRadius = 30.0f;  // with the 64 px height: a soft pill
inline constexpr float kFieldRadius = 18.0f;
inline constexpr float kBorderWidth = 3.0f;

// Sizes (reference canvas units; never below 28 for text, the phone reading limit).
inline constexpr float kMinTextSize = 28.0f;
inline constexpr float kBodySize = 30.0f;
inline constexpr float kButtonTextSize = 30.0f;
inline constexpr float kTitleSize = 48.0f;
inline constexpr float kButtonHeight = 64.0f;
inline constexpr float kFieldHeight = 64.0f;
inline constexpr float kSpacing = 16.0f;

}  // namespace kemora::theme
