// Horizontal text alignment, shared by the UI model (Text.alignment) and the text renderer.
#pragma once
#include <cstdint>

namespace kemora {

enum class TextAlign : std::uint8_t { Left, Center, Right };

}  // namespace kemora
