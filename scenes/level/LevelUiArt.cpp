// Paints the HUD glyphs with anti-aliased distance shapes (unit square, y down) and wraps them,
// and the menu pieces the level shares, in sprites.
#include "scenes/level/LevelUiArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include <glm/glm.hpp>

#include "scenes/ui/MenuArt.h"

namespace kemora {

namespace {

using glm::vec2;
using Pixels = MenuArt::Pixels;

// Side in pixels of the info, pause and close glyphs. PaintGlyph also derives its edge width from
// it, so the soft edge stays one pixel wide if it changes.
constexpr int kGlyphSize = 128;

// White glyph coverage from a distance function (negative inside), one pixel of soft edge.
Pixels PaintGlyph(const std::function<float(vec2)>& dist) {
    Pixels out{kGlyphSize, kGlyphSize, std::vector<uint8_t>(static_cast<size_t>(kGlyphSize) * kGlyphSize * 4), nullptr};
    const float aa = 1.0f / kGlyphSize;
    for (int y = 0; y < kGlyphSize; ++y)
        for (int x = 0; x < kGlyphSize; ++x) {
            vec2 p((x + 0.5f) / kGlyphSize, (y + 0.5f) / kGlyphSize);
            // Dividing by aa turns unit-square distance into pixels: coverage is 0.5 on the
            // outline, 1 from half a pixel inside and 0 from half a pixel outside.
            float cover = std::clamp(0.5f - dist(p) / aa, 0.0f, 1.0f);
            uint8_t* px = &out.rgba[(static_cast<size_t>(y) * kGlyphSize + x) * 4];
            px[0] = px[1] = px[2] = 255;
            px[3] = static_cast<uint8_t>(std::lround(cover * 255.0f));
        }
    return out;
}

float Circle(vec2 p, vec2 c, float r) { return glm::length(p - c) - r; }
// half includes the rounded corners, so radius must not exceed its smaller component.
float Box(vec2 p, vec2 c, vec2 half, float radius) {
    vec2 q = glm::abs(p - c) - half + vec2(radius);
    // The first term measures outside the core box and the second inside it, so one of them is
    // always zero.
    return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}
// A round-capped stroke from a to b.
float Segment(vec2 p, vec2 a, vec2 b, float thick) {
    vec2 pa = p - a, ba = b - a;
    // Clamping h to the ends gives the round caps. a and b must differ, or this divides zero by
    // zero.
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - thick;
}

// A heart whose tip is at the bottom, filling the unit square.
float Heart(vec2 p) {
    // Moves the tip to the origin with y pointing up, scaled by 1.25; both returns divide by 1.25
    // to give unit-square distances again.
    vec2 q((p.x - 0.5f) * 1.25f, (0.93f - p.y) * 1.25f);
    q.x = std::abs(q.x);
    auto dot2 = [](vec2 v) { return glm::dot(v, v); };
    // Above the line x + y = 1 the nearest outline is the lobe, an arc of radius about 0.354
    // around (0.25, 0.75).
    if (q.y + q.x > 1.0f) return (std::sqrt(dot2(q - vec2(0.25f, 0.75f))) - std::sqrt(2.0f) / 4.0f) / 1.25f;
    float m = 0.5f * std::max(q.x + q.y, 0.0f);
    // Below it, the nearest point is either the notch at (0, 1) or (m, m) on the straight side x =
    // y, where m stops at the tip. Points with x greater than y are outside.
    return std::sqrt(std::min(dot2(q - vec2(0.0f, 1.0f)), dot2(q - vec2(m)))) * (q.x - q.y > 0 ? 1.0f : -1.0f) / 1.25f;
}

// The gain heart: a rose-to-red gradient, a darker rim and a soft highlight on the left lobe.
Pixels PaintBigHeart() {
    constexpr int n = 256;
    Pixels out{n, n, std::vector<uint8_t>(static_cast<size_t>(n) * n * 4), nullptr};
    const glm::vec3 top(0.96f, 0.45f, 0.55f), bottom(0.85f, 0.2f, 0.36f), rim(0.72f, 0.16f, 0.3f);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            vec2 p((x + 0.5f) / n, (y + 0.5f) / n);
            float d = Heart(p);
            float cover = std::clamp(0.5f - d * n, 0.0f, 1.0f);
            glm::vec3 c = glm::mix(top, bottom, std::clamp(p.y * 1.2f - 0.1f, 0.0f, 1.0f));
            // Blended before the highlight so that the shine lies over the rim. At d = -0.0125 the
            // mix is half rim.
            c = glm::mix(c, rim, std::clamp(1.0f + d * 40.0f, 0.0f, 1.0f));  // the last ~2.5 % inside
            vec2 s = (p - vec2(0.33f, 0.3f)) / vec2(0.11f, 0.065f);
            float shine = std::clamp(1.0f - glm::dot(s, s), 0.0f, 1.0f);
            c = glm::mix(c, glm::vec3(1.0f), 0.55f * shine);
            uint8_t* px = &out.rgba[(static_cast<size_t>(y) * n + x) * 4];
            for (int k = 0; k < 3; ++k) px[k] = static_cast<uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
            px[3] = static_cast<uint8_t>(std::lround(cover * 255.0f));
        }
    return out;
}

Pixels PaintInfo() {
    return PaintGlyph([](vec2 p) {
        // abs turns the disc into a ring between radii 0.35 and 0.45; the min below joins the
        // shapes.
        float ring = std::abs(Circle(p, vec2(0.5f), 0.4f)) - 0.05f;
        float dot = Circle(p, vec2(0.5f, 0.31f), 0.065f);
        float stem = Box(p, vec2(0.5f, 0.6f), vec2(0.055f, 0.155f), 0.045f);
        return std::min(ring, std::min(dot, stem));
    });
}

Pixels PaintPause() {
    return PaintGlyph([](vec2 p) {
        // The bars span x 0.285 to 0.455 and 0.545 to 0.715, leaving a gap of 0.09.
        return std::min(Box(p, vec2(0.37f, 0.5f), vec2(0.085f, 0.27f), 0.06f),
                        Box(p, vec2(0.63f, 0.5f), vec2(0.085f, 0.27f), 0.06f));
    });
}

Pixels PaintClose() {
    return PaintGlyph([](vec2 p) {
        return std::min(Segment(p, vec2(0.3f), vec2(0.7f), 0.065f),
                        Segment(p, vec2(0.7f, 0.3f), vec2(0.3f, 0.7f), 0.065f));
    });
}

const Pixels& Paint(HudIcon icon) {
    static std::array<Pixels, static_cast<size_t>(HudIcon::Count)> cache;
    switch (icon) {
        // Pieces painted by MenuArt return directly, so their slots in cache stay unused.
        case HudIcon::Heart: return MenuArt::Paint(ArtPiece::Heart);
        case HudIcon::Glow: return MenuArt::Paint(ArtPiece::Glow);
        case HudIcon::PortraitDreamy: return MenuArt::Paint(ArtPiece::PortraitDreamy);
        case HudIcon::PortraitHumorous: return MenuArt::Paint(ArtPiece::PortraitHumorous);
        case HudIcon::PortraitMature: return MenuArt::Paint(ArtPiece::PortraitMature);
        default: break;
    }
    Pixels& p = cache[static_cast<size_t>(icon)];
    // A set shared marks a slot as painted, so later calls skip the painting. Get passes shared on
    // to the sprite, so Share() has to run before the return.
    if (p.shared) return p;
    if (icon == HudIcon::Info) p = PaintInfo();
    if (icon == HudIcon::Pause) p = PaintPause();
    if (icon == HudIcon::Close) p = PaintClose();
    if (icon == HudIcon::BigHeart) p = PaintBigHeart();
    p.Share();
    return p;
}

}  // namespace

Sprite* LevelUiArt::Get(HudIcon icon) {
    // Count is the size of cache, not an icon; Paint would index one past the end with it.
    if (icon == HudIcon::Count) return nullptr;
    auto& slot = sprites_[static_cast<size_t>(icon)];
    if (!slot) {
        const Pixels& px = Paint(icon);
        slot = Sprite::FromSharedPixels(px.width, px.height, px.shared);
    }
    return slot.get();
}

Sprite* LevelUiArt::Portrait(int girlType) {
    // Needs the three portraits to be consecutive enumerators starting at PortraitDreamy. Types
    // out of range clamp, so -1 acts as 0 and 7 as 2.
    return Get(static_cast<HudIcon>(static_cast<int>(HudIcon::PortraitDreamy) + std::clamp(girlType, 0, 2)));
}

}  // namespace kemora
