// Default avatars made once from the menu's painted faces.
#include "scenes/personal/DefaultAvatars.h"

#include <array>
#include <memory>

#include "engine/render/Sprite.h"
#include "scenes/ui/MenuArt.h"

namespace kemora {

// Maps the slot to its art piece, then paints that piece on first request and hands out the same
// sprite afterwards. The caller must not delete it.
Sprite* DefaultAvatar(Avatar slot) {
    ArtPiece piece;
    switch (slot) {
        case Avatar::myAvatar: piece = ArtPiece::FaceMan; break;
        case Avatar::G1Avatar: piece = ArtPiece::FaceDreamy; break;
        case Avatar::G2Avatar: piece = ArtPiece::FaceHumorous; break;
        case Avatar::G3Avatar: piece = ArtPiece::FaceMature; break;
        case Avatar::AlonMan: piece = ArtPiece::FaceAlonMan; break;
        // Leaves before piece, still unset here, is read as an index.
        default: return nullptr;
    }
    // Indexed by piece, so Count must stay greater than each piece's value.
    static std::array<std::unique_ptr<Sprite>, static_cast<size_t>(ArtPiece::Count)> sprites;
    auto& s = sprites[static_cast<size_t>(piece)];
    if (!s) {
        const MenuArt::Pixels& px = MenuArt::Paint(piece);
        s = Sprite::FromSharedPixels(px.width, px.height, px.shared, "default-avatar");
    }
    return s.get();
}

}  // namespace kemora
