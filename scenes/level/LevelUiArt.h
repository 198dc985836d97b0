// Sprites of the level HUD: the info, pause and close glyphs painted here, and the menu's heart,
// glow and portraits (scenes/menu/MenuArt) so the level matches the menu. Glyphs are white on
// clear and take their colour from the image tint; the component owns the sprites.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"

namespace kemora {

enum class HudIcon {
    Info,    // a lower-case "i" inside a ring
    Pause,   // two rounded bars
    Close,   // a rounded cross
    Heart,   // the menu's heart
    BigHeart,  // a large glossy heart in its own colours (shown untinted)
    Glow,    // the menu's soft round glow
    PortraitDreamy, PortraitHumorous, PortraitMature,
    Count
};

class LevelUiArt : public Component {
public:
    // The sprite of an icon, made on first use.
    Sprite* Get(HudIcon icon);
    Sprite* Portrait(int girlType);

private:
    std::vector<std::unique_ptr<Sprite>> sprites_ = std::vector<std::unique_ptr<Sprite>>(static_cast<size_t>(HudIcon::Count));
};

}  // namespace kemora
