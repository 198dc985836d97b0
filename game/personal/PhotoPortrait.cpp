#include "game/personal/PhotoPortrait.h"

#include <sys/stat.h>

#include <cmath>

#include "engine/core/DataDir.h"
#include "engine/core/Time.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"
#include "game/personal/FaceArt.h"
#include "game/progress/AvatarCache.h"
#include "game/progress/AvatarSlots.h"

namespace kemora {

namespace {

void CutRound(std::vector<std::uint8_t>& px, int w, int h) {
    const float r = 0.5f * float(std::min(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = float(x) + 0.5f - 0.5f * float(w), dy = float(y) + 0.5f - 0.5f * float(h);
            const float edge = std::clamp(r - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            std::uint8_t& a = px[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3];
            a = std::uint8_t(std::lround(float(a) * edge));
        }
}

}  // namespace

void PhotoPortrait::Show(Sprite* photo) {
    Image* im = image.get();
    Sprite* base = painted.get();
    if (!im) return;
    const FaceArt* art = FaceArtFor(slot);
    const Texture2D* baseTex = base ? base->texture() : nullptr;
    if (!photo || !art || !baseTex || !photo->texture()) {
        // No photo (or nothing to draw it into): the painted portrait.
        composite_.reset();
        source_ = nullptr;
        if (base && im->sprite.get() != base) im->SetSprite(base);
        return;
    }
    const unsigned version = photo->texture()->version();
    if (photo != source_.get() || version != sourceVersion_ || !composite_) {
        const int w = baseTex->width(), h = baseTex->height();
        std::vector<std::uint8_t> px =
            PhotoIntoPortrait(*art, *photo->texture(), photo->rect(), StoredFacePlace(slot), baseTex->pixels(), w, h);
        if (round) CutRound(px, w, h);
        // Drawn again into the same sprite, so bubbles that copied it show the new picture too.
        if (composite_ && composite_->texture()) composite_->texture()->SetPixels(w, h, std::move(px));
        else composite_ = Sprite::FromPixels(w, h, std::move(px), "photo-portrait");
        source_ = photo;
        sourceVersion_ = version;
        ++composed_;
    }
    im->SetSprite(composite_.get());
}

void PhotoPortrait::Refresh() {
    Image* im = image.get();
    if (!im) return;
    if (fromSlotFile) {
        if (path_.empty()) {
            const char* file = AvatarSlots::FileName(slot);
            if (!file) return;
            path_ = DataDir::File(file);
        }
        struct stat st {};
        if (::stat(path_.c_str(), &st) != 0) {
            stamp_ = -1;
            tried_ = false;
            Show(nullptr);
            return;
        }
        const long long stamp = (static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec) ^
                                static_cast<long long>(st.st_size);
        // Read again when the file changed, or when the cache let go of the photo it gave.
        if (stamp != stamp_ || !tried_ || (composite_ && !AvatarCache::Contains(path_))) {
            stamp_ = stamp;
            tried_ = true;
            Show(AvatarCache::Get(path_));
        }
        return;
    }
    // By the image: whatever the label put there that is neither the painted portrait nor our
    // composite is the photo.
    Sprite* shown = im->sprite.get();
    if (shown == composite_.get() && shown) {
        // The photo drawn in may have been decoding still: draw it again once it has changed.
        Sprite* src = source_.get();
        if (src && src->texture() && src->texture()->version() != sourceVersion_) Show(src);
        return;
    }
    if (!shown || shown == painted.get()) {
        composite_.reset();
        source_ = nullptr;
        return;
    }
    Show(shown);
}

void PhotoPortrait::Update() {
    if (!fromSlotFile) {
        Refresh();  // a pointer comparison unless the label changed the picture
        return;
    }
    if (Sprite* src = source_.get(); src && composite_ && src->texture() && src->texture()->version() != sourceVersion_)
        Show(src);  // decoded since it was drawn in
    wait_ -= Time::unscaledDeltaTime();
    if (wait_ > 0) return;
    wait_ = lookEvery;
    Refresh();
}

}  // namespace kemora
