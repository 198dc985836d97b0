// Procedural artwork of the menu: the three girls' stylised portraits, the background wash,
// a heart and a soft glow. Pixels are painted once per run and kept; each scene load wraps
// them in textures and sprites owned by a MenuArt component, so they die with the scene.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"

namespace kemora {

enum class ArtPiece {
    PortraitDreamy, PortraitHumorous, PortraitMature,  // square portraits
    FaceDreamy, FaceHumorous, FaceMature,              // the same, cut round (billboards)
    Background, Heart, Glow,
    FaceMan, FaceAlonMan,                              // the man's and AlonMan's default avatars (round)
    Count
};

class MenuArt : public Component {
public:
    // The sprite of a piece, made on first use.
    Sprite* Get(ArtPiece piece);
    Sprite* Portrait(int girlType);
    Sprite* Face(int girlType);

    // The RGBA pixels of a piece and their size (painted once per process).
    struct Pixels {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;  // while painting
        // Once painted: the pixels, shared with the textures made of them (rgba is then empty).
        std::shared_ptr<const std::vector<uint8_t>> shared;
        void Share() { shared = std::make_shared<const std::vector<uint8_t>>(std::move(rgba)); rgba.clear(); }
    };
    static const Pixels& Paint(ArtPiece piece);
    // Paints every piece not painted yet, the independent ones side by side on the machine's
    // cores, and returns when all are done (start-up: the menu's first frame waits for them).
    static void PaintAll();

private:
    std::vector<std::unique_ptr<Sprite>> sprites_ = std::vector<std::unique_ptr<Sprite>>(static_cast<size_t>(ArtPiece::Count));
};

}  // namespace kemora
