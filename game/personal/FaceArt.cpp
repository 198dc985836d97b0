// Reads the face art once per run and draws photos into it on the processor: a composite is made
// only when a photo or its layout changes, never per frame.
#include "game/personal/FaceArt.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/DataDir.h"
#include "engine/core/Log.h"
#include "engine/platform/PngWriter.h"
#include "engine/render/Sprite.h"
#include "game/progress/KemoraData.h"

namespace kemora {

FaceFrame FaceFrameFor(float headCentre) {
    FaceFrame f;
    f.radius = headCentre > 0 ? headCentre / 0.8f : 0.3f;
    f.artSide = 4.0f * f.radius;
    f.artCentreY = -0.5f * f.radius;
    return f;
}

// Base name shared by the three art layers and the portrait PNG. A value outside the listed slots
// gives nullptr, which both cached lookups below check before building a path.
const char* FaceArtName(Avatar slot) {
    switch (slot) {
        case Avatar::myAvatar: return "man";
        case Avatar::G1Avatar: return "AnNhien";
        case Avatar::G2Avatar: return "DiemMy";
        case Avatar::G3Avatar: return "TuyetNhi";
        case Avatar::AlonMan: return "AlonMan";
        case Avatar::CoupleGirl: return "CoupleGirl";
        case Avatar::CoupleMan: return "CoupleMan";
        case Avatar::FatWoman: return "FatWoman";
        case Avatar::Waitress: return "Waitress";
        case Avatar::MaMa: return "MaMa";
        case Avatar::PaPa: return "PaPa";
    }
    return nullptr;
}

namespace {

// Sizes the per-slot caches, so it has to cover each Avatar value named above; SlotIndex turns
// away anything beyond it.
constexpr size_t kSlots = 11;

// `size` goes in and out: 0 accepts any square and records its side, a non-zero value demands that
// same side. On failure it stays as it was and `why` names the file.
std::shared_ptr<const std::vector<std::uint8_t>> ReadSquare(const std::string& dir, const std::string& file, int& size,
                                                            std::string& why) {
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    if (!ReadPngRgba(dir + "/" + file, px, w, h)) {
        why = file + " could not be read as a PNG";
        return nullptr;
    }
    if (w != h || w <= 0 || (size && w != size)) {
        why = file + " is " + std::to_string(w) + "x" + std::to_string(h) +
              (size ? ", not " + std::to_string(size) + " square like the rest" : ", not square");
        return nullptr;
    }
    size = w;
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(px));
}

int SlotIndex(Avatar slot) {
    const int i = static_cast<int>(slot);
    return i >= 0 && i < int(kSlots) ? i : -1;
}

// Bilinear sample of a texture's rectangle at (u, v) in 0..1 (v down), straight RGBA 0..1.
glm::vec4 Sample(const Texture2D& t, glm::vec4 r, float u, float v) {
    const auto& px = t.pixels();
    // Texel centres lie at half positions, hence the 0.5 shift: u = 0.5 across 4 texels from 0
    // gives x = 1.5, an equal blend of texels 1 and 2.
    const float x = r.x + u * r.z - 0.5f, y = r.y + v * r.w - 0.5f;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    // Neighbours are clamped to the rectangle, not the texture, so an edge repeats its own texel
    // and never picks up pixels beside the crop. A rectangle at 10, 4 wide, reads columns 10 to
    // 13.
    const int minX = int(r.x), maxX = std::max(minX, int(r.x + r.z) - 1);
    const int minY = int(r.y), maxY = std::max(minY, int(r.y + r.w) - 1);
    auto at = [&](int xx, int yy) {
        xx = std::clamp(xx, minX, maxX);
        yy = std::clamp(yy, minY, maxY);
        const size_t i = (size_t(yy) * size_t(t.width()) + size_t(xx)) * 4;
        if (i + 3 >= px.size()) return glm::vec4(0.0f);
        return glm::vec4(px[i], px[i + 1], px[i + 2], px[i + 3]) / 255.0f;
    };
    return glm::mix(glm::mix(at(x0, y0), at(x0 + 1, y0), fx), glm::mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx), fy);
}

// Nearest texel, with u or v of 1 held to the last one. `px` must hold size * size RGBA texels,
// which ReadSquare's layers share through one common size.
glm::vec4 Texel(const std::vector<std::uint8_t>& px, int size, float u, float v) {
    const int x = std::clamp(int(u * float(size)), 0, size - 1), y = std::clamp(int(v * float(size)), 0, size - 1);
    const size_t i = (size_t(y) * size_t(size) + size_t(x)) * 4;
    return glm::vec4(px[i], px[i + 1], px[i + 2], px[i + 3]) / 255.0f;
}

// a over b, straight alpha.
glm::vec4 Over(glm::vec4 a, glm::vec4 b) {
    // Colours are weighted by alpha and divided by the result, so the output is straight alpha
    // again: half-transparent white over opaque black gives opaque mid grey. Two fully transparent
    // inputs return early, as the division would be by zero.
    const float oa = a.a + b.a * (1.0f - a.a);
    if (oa <= 0.0f) return glm::vec4(0.0f);
    return glm::vec4((glm::vec3(a) * a.a + glm::vec3(b) * b.a * (1.0f - a.a)) / oa, oa);
}

}  // namespace

// The head layer sets the size that the mask and front hair must match. Each read waits for the
// one before, so `why` keeps the first failure, and an incomplete set is returned as an empty
// FaceArt.
FaceArt ReadFaceArt(const std::string& dir, const std::string& name, std::string& why) {
    FaceArt a;
    a.head = ReadSquare(dir, name + "_head.png", a.size, why);
    if (a.head) a.mask = ReadSquare(dir, name + "_facemask.png", a.size, why);
    if (a.mask) a.front = ReadSquare(dir, name + "_hairfront.png", a.size, why);
    if (!a.ok()) return FaceArt{};
    a.headSprite = Sprite::FromSharedPixels(a.size, a.size, a.head, "face-head-" + name);
    a.frontSprite = Sprite::FromSharedPixels(a.size, a.size, a.front, "face-front-" + name);
    return a;
}

const FaceArt* FaceArtFor(Avatar slot) {
    static std::array<FaceArt, kSlots> arts;
    static std::array<bool, kSlots> tried{};
    const int i = SlotIndex(slot);
    const char* name = FaceArtName(slot);
    if (i < 0 || !name) return nullptr;
    if (!tried[size_t(i)]) {
        // Marked before reading, so a missing or broken set is logged once and not read again at
        // each call.
        tried[size_t(i)] = true;
        std::string why;
        const std::string n = name;
        FaceArt a = ReadFaceArt(ContentDir::File("portraits"), n, why);
        if (a.ok()) arts[size_t(i)] = std::move(a);
        else Log::Warning("FACE: portraits/" + why + "; the photo shows round, without " + n + "'s hair");
    }
    // Points into the static array, so the result stays valid for later calls.
    return arts[size_t(i)].ok() ? &arts[size_t(i)] : nullptr;
}

// The static cache owns the sprite; callers only borrow it. A failed read is remembered too and
// keeps giving nullptr.
Sprite* PortraitFor(Avatar slot) {
    static std::array<std::unique_ptr<Sprite>, kSlots> sprites;
    static std::array<bool, kSlots> tried{};
    const int i = SlotIndex(slot);
    const char* name = FaceArtName(slot);
    if (i < 0 || !name) return nullptr;
    if (!tried[size_t(i)]) {
        tried[size_t(i)] = true;
        std::vector<std::uint8_t> px;
        int w = 0, h = 0;
        const std::string file = std::string(name) + ".png";
        if (ReadPngRgba(ContentDir::File("portraits/" + file), px, w, h) && w > 0 && h > 0)
            sprites[size_t(i)] = Sprite::FromPixels(w, h, std::move(px), "portrait-" + std::string(name));
        else
            Log::Warning("FACE: portraits/" + file + " could not be read; the painted portrait shows instead");
    }
    return sprites[size_t(i)].get();
}

FacePlace StoredFacePlace(Avatar slot) {
    const int i = static_cast<int>(slot);
    const bool girl = slot == Avatar::G1Avatar || slot == Avatar::G2Avatar || slot == Avatar::G3Avatar;
    const bool alon = slot == Avatar::AlonMan;
    // Same slot numbering as AvatarBillboard::Loads: values 5 to 10 become 1 to 6, the rest 0.
    const int other = i >= 5 && i <= 10 ? i - 4 : 0;
    FacePlace p;
    // 1.32 equals the billboard's kBaseScale, so a stored scale of 0 gives a side of 8.58. The
    // billboard's base x and y are not added to the centre here.
    p.side = 6.5f * (KemoraData::GetSacale(girl, alon, other) + 1.32f);
    p.centre = {KemoraData::GetXX(girl, alon, other), KemoraData::GetYY(girl, alon, other) - kFacePhotoDrop};
    return p;
}

// Returns a copy of the portrait, unchanged when the art is incomplete or the buffer is too short
// for w by h.
std::vector<std::uint8_t> PhotoIntoPortrait(const FaceArt& art, const Texture2D& photo, glm::vec4 r, const FacePlace& place,
                                            const std::vector<std::uint8_t>& portrait, int w, int h) {
    std::vector<std::uint8_t> px = portrait;
    if (!art.ok() || w <= 0 || h <= 0 || px.size() < size_t(w) * size_t(h) * 4) return px;
    // The cut photo and the hair over it in the art's frame, then looked up per portrait pixel.
    const int n = art.size;
    // Composed without the art, so only the masked photo comes back and the portrait's own head
    // stays visible around it.
    std::vector<std::uint8_t> face = ComposeFace(art, photo, r, place, false, n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // This pixel in head radii about the head's centre, then in the art's frame (0..1).
            const float hx = ((float(x) + 0.5f) / float(w) - 0.5f) * kBustSideRadii;
            const float hy = (0.5f - (float(y) + 0.5f) / float(h)) * kBustSideRadii + kBustCentreRadii;
            // The art spans 4 radii and is centred half a radius below the head's centre: hx = 0,
            // hy = -0.5 lands on u = v = 0.5.
            const float u = hx / 4.0f + 0.5f, v = 0.5f - (hy + 0.5f) / 4.0f;
            if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
            const int ax = std::clamp(int(u * float(n)), 0, n - 1), ay = std::clamp(int(v * float(n)), 0, n - 1);
            const size_t ai = (size_t(ay) * size_t(n) + size_t(ax)) * 4;
            const size_t pi = (size_t(y) * size_t(w) + size_t(x)) * 4;
            glm::vec4 c = glm::vec4(px[pi], px[pi + 1], px[pi + 2], px[pi + 3]) / 255.0f;
            c = Over(glm::vec4(face[ai], face[ai + 1], face[ai + 2], face[ai + 3]) / 255.0f, c);
            const auto& fr = *art.front;
            // Front hair goes on after the photo, otherwise the face would cover it.
            c = Over(glm::vec4(fr[ai], fr[ai + 1], fr[ai + 2], fr[ai + 3]) / 255.0f, c);
            for (int k = 0; k < 4; ++k) px[pi + size_t(k)] = std::uint8_t(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
        }
    return px;
}

// Layers head, masked photo and front hair into an out by out square; without `withArt` just the
// photo is drawn on transparency. Incomplete art gives a fully transparent square.
std::vector<std::uint8_t> ComposeFace(const FaceArt& art, const Texture2D& photo, glm::vec4 r, const FacePlace& place,
                                      bool withArt, int out) {
    std::vector<std::uint8_t> px(size_t(out) * size_t(out) * 4, 0);
    if (!art.ok() || out <= 0) return px;
    // The photo covers its square: the shorter side fills it, the longer one is cropped evenly.
    if (r.z <= 0 || r.w <= 0) r = {0, 0, float(photo.width()), float(photo.height())};
    const bool hasPhoto = r.z > 0 && r.w > 0 && !photo.pixels().empty();
    glm::vec4 crop = r;
    // A 400 x 300 rectangle at 0 becomes 300 x 300 starting at x = 50.
    if (r.z > r.w) {
        crop.x += (r.z - r.w) * 0.5f;
        crop.z = r.w;
    } else if (r.w > r.z) {
        crop.y += (r.w - r.z) * 0.5f;
        crop.w = r.z;
    }
    // The lower bound keeps the divisions below valid when the stored scale brings the side to
    // zero or less.
    const float side = std::max(place.side, 1e-3f) * kFacePhotoZoom;
    for (int y = 0; y < out; ++y)
        for (int x = 0; x < out; ++x) {
            const float u = (float(x) + 0.5f) / float(out), v = (float(y) + 0.5f) / float(out);
            // This pixel in label units (y up, about the label's centre).
            const float lx = (u - 0.5f) * kFaceArtUnits;
            const float ly = (0.5f - v) * kFaceArtUnits + kFaceArtCentreY;
            glm::vec4 c = withArt ? Texel(*art.head, art.size, u, v) : glm::vec4(0.0f);
            // Only the mask's alpha counts; its colour is ignored.
            const float m = Texel(*art.mask, art.size, u, v).a;
            if (hasPhoto && m > 0.0f) {
                // Position inside the photo's square: with a side of 10 centred on 0, lx = 2.5
                // gives pu = 0.75. Pixels beyond the square keep the layer beneath.
                const float pu = (lx - place.centre.x) / side + 0.5f, pv = 0.5f - (ly - place.centre.y) / side;
                if (pu >= 0 && pu <= 1 && pv >= 0 && pv <= 1) {
                    glm::vec4 p = Sample(photo, crop, pu, pv);
                    // Only alpha is scaled, as Over expects straight colour; soft mask edges then
                    // fade into the head.
                    p.a *= m;
                    c = Over(p, c);
                }
            }
            if (withArt) c = Over(Texel(*art.front, art.size, u, v), c);
            const size_t i = (size_t(y) * size_t(out) + size_t(x)) * 4;
            // Clamped before the cast, since a value above 255 would wrap in a byte; 0.5 rounds to
            // 128.
            for (int k = 0; k < 4; ++k) px[i + size_t(k)] = std::uint8_t(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
        }
    return px;
}

}  // namespace kemora
