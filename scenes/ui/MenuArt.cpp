// Paints the menu artwork with anti-aliased distance shapes: soft gradients, the girls'
// faces and hair, hearts and glows. Everything is in unit coordinates (x right, y down).
#include "scenes/ui/MenuArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <thread>

#include <glm/glm.hpp>

#include "engine/core/DataDir.h"
#include "engine/core/Log.h"
#include "engine/platform/PngWriter.h"

namespace kemora {

namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;

// Paints the menu pictures by layering signed-distance shapes, negative inside, on a float canvas
// and converting the result to 8-bit RGBA. The shape functions feed Painter::Fill, the painting
// functions stack fills from back to front, and portraits use a model render in place of the
// painted features when its file can be read. MenuArt::Paint keeps finished pixels in a
// process-wide cache, where a set shared pointer marks a piece as done. MenuArt::Get wraps those
// pixels in sprites held per component, so a new component repaints nothing. PaintAll fills the
// cache, with the girls' round faces after the portraits they are cut from.
constexpr vec3 Hex(unsigned rgb) {
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
            float(rgb & 0xFF) / 255.0f};
}

// Straight-alpha float canvas with "over" compositing.
class Painter {
public:
    Painter(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, vec4(0.0f)) {}

    // Fills where dist(p) < 0, anti-aliased over one pixel; colour may vary with position.
    void Fill(const std::function<float(vec2)>& dist, const std::function<vec4(vec2)>& color) {
        // One pixel of the shorter side in unit coordinates, for example 1/256 on a portrait.
        // Distances are measured in the same units, so the soft edge is about one pixel wide.
        const float aa = 1.0f / static_cast<float>(std::min(w_, h_));
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                // Samples at the pixel centre, which keeps shapes symmetric about 0.5.
                vec2 p((x + 0.5f) / w_, (y + 0.5f) / h_);
                float d = dist(p);
                // Skips pixels well outside before the colour callback runs. Coverage already
                // reaches zero at half this distance, so the cut-off leaves no visible step.
                if (d > aa) continue;
                // Coverage is 0.5 exactly on the outline, 1 from half a pixel inside and 0 from
                // half a pixel outside.
                float cover = std::clamp(0.5f - d / aa, 0.0f, 1.0f);
                vec4 c = color(p);
                Blend(px_[static_cast<size_t>(y) * w_ + x], vec4(vec3(c), c.a * cover));
            }
    }
    void Fill(const std::function<float(vec2)>& dist, vec3 rgb, float alpha = 1.0f) {
        Fill(dist, [rgb, alpha](vec2) { return vec4(rgb, alpha); });
    }

    // Leaves the canvas untouched, so a painter can take a snapshot, try the model overlay on it,
    // and carry on painting the same canvas if that fails.
    MenuArt::Pixels Finish() const {
        MenuArt::Pixels out{w_, h_, std::vector<uint8_t>(px_.size() * 4), nullptr};
        for (size_t i = 0; i < px_.size(); ++i)
            for (int k = 0; k < 4; ++k)
                out.rgba[i * 4 + k] =
                    static_cast<uint8_t>(std::lround(std::clamp(px_[i][k], 0.0f, 1.0f) * 255.0f));
        return out;
    }

private:
    // Colours are stored unmultiplied, so the weighted sum is divided by the resulting alpha.
    // Black at alpha 0.25 over opaque white gives alpha 1 and grey 0.75. When both alphas are zero
    // the early return avoids dividing by zero.
    static void Blend(vec4& dst, vec4 src) {
        float a = src.a + dst.a * (1.0f - src.a);
        if (a <= 0.0f) return;
        vec3 rgb = (vec3(src) * src.a + vec3(dst) * dst.a * (1.0f - src.a)) / a;
        dst = vec4(rgb, a);
    }
    int w_, h_;
    std::vector<vec4> px_;
};

// Distance shapes.
float Ellipse(vec2 p, vec2 c, vec2 r, float angle = 0.0f) {
    // The offset is turned into the ellipse's own axes. With y pointing down, a positive angle
    // turns the shape clockwise on screen.
    vec2 q = p - c;
    if (angle != 0.0f) {
        float s = std::sin(angle), co = std::cos(angle);
        q = vec2(co * q.x + s * q.y, -s * q.x + co * q.y);
    }
    // An approximation: zero on the outline, but too small along the longer axis. With radii 0.2
    // and 0.1, a point 0.3 out along x gives (1.5 - 1) * 0.1 = 0.05 instead of 0.1. That is enough
    // for filling, but a ring made from it would have uneven thickness.
    return (glm::length(q / r) - 1.0f) * std::min(r.x, r.y);
}
float Circle(vec2 p, vec2 c, float r) { return glm::length(p - c) - r; }
float Box(vec2 p, vec2 c, vec2 half, float radius) {
    // The half size includes the rounded corners, so the radius must not exceed the smaller half
    // size or the outline grows past the box.
    vec2 q = glm::abs(p - c) - half + vec2(radius);
    return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}
// A stroke along the lower (smile) or upper (brow, closed eye) half of a circle.
float Arc(vec2 p, vec2 c, float r, float thick, bool lower) {
    vec2 q = p - c;
    // On the half that is not drawn, the nearest part of the stroke is one of its two ends, which
    // gives round caps. The thickness is measured to each side of the line, so 0.0065 draws a
    // stroke 0.013 wide.
    if (lower ? q.y < 0 : q.y > 0) {
        vec2 e1(-r, 0), e2(r, 0);
        return std::min(glm::length(q - e1), glm::length(q - e2)) - thick;
    }
    return std::abs(glm::length(q) - r) - thick;
}
float Union(float a, float b) { return std::min(a, b); }
// A heart whose tip is at the bottom; unit square, y down.
float Heart(vec2 p) {
    // Moves the origin to the tip at (0.5, 0.93), flips y upwards and scales by 1.25. The
    // divisions by 1.25 in both returns bring the distance back to canvas units, which the soft
    // edge depends on.
    vec2 q((p.x - 0.5f) * 1.25f, (0.93f - p.y) * 1.25f);
    // Only the right half is worked out; the left is its mirror image.
    q.x = std::abs(q.x);
    auto dot2 = [](vec2 v) { return glm::dot(v, v); };
    // Above the diagonal the outline is a circle of radius sqrt(2)/4 around (0.25, 0.75). Below
    // it, the nearest point is either the notch at (0, 1) or a point on the straight side x = y,
    // and the sign is positive where x exceeds y.
    if (q.y + q.x > 1.0f) return (std::sqrt(dot2(q - vec2(0.25f, 0.75f))) - std::sqrt(2.0f) / 4.0f) / 1.25f;
    float m = 0.5f * std::max(q.x + q.y, 0.0f);
    return std::sqrt(std::min(dot2(q - vec2(0.0f, 1.0f)), dot2(q - vec2(m)))) *
           (q.x - q.y > 0 ? 1.0f : -1.0f) / 1.25f;
}
float Star(vec2 p, vec2 c, float r) {
    vec2 q = p - c;
    // Four-pointed sparkle: two thin diamonds.
    float a = std::abs(q.x) / r + std::abs(q.y) / (r * 0.28f);
    float b = std::abs(q.x) / (r * 0.28f) + std::abs(q.y) / r;
    // The smaller value joins the diamonds. The factor only brings the result near the scale of a
    // distance, so the edge softness is approximate.
    return (std::min(a, b) - 1.0f) * r * 0.2f;
}

// The character's head and shoulders rendered from its model (content/portraits/NAME.png, made
// by tools/portraits), laid over a painted background; false (and a log line) when the file is
// missing or broken, and the painted portrait is used instead.
bool OverModelPortrait(MenuArt::Pixels& p, const char* name) {
    std::vector<uint8_t> src;
    int w = 0, h = 0;
    const std::string file = "portraits/" + std::string(name) + ".png";
    if (!ReadPngRgba(ContentDir::File(file), src, w, h) || w <= 0 || h <= 0) {
        Log::Warning("ART: " + file + " could not be read; the painted portrait shows instead");
        return false;
    }
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Nearest-pixel sampling fits a source of any size to the canvas, stretching it if the
            // proportions differ. A 512-wide source on a 256-wide canvas reads column 510 for x =
            // 255.
            const int sx = std::min(w - 1, x * w / p.width), sy = std::min(h - 1, y * h / p.height);
            const uint8_t* s = &src[(size_t(sy) * size_t(w) + size_t(sx)) * 4];
            uint8_t* d = &p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4];
            const float a = float(s[3]) / 255.0f;
            // The mix weighs by the source alpha alone, which is right because callers pass a
            // fully opaque background.
            for (int k = 0; k < 3; ++k) d[k] = uint8_t(std::lround(float(s[k]) * a + float(d[k]) * (1.0f - a)));
            d[3] = uint8_t(std::max(float(d[3]), float(s[3])));
        }
    return true;
}

// kLooks fills these fields by position, so swapping two colours here still compiles but changes
// the portraits.
struct Look {
    vec3 bgTop, bgBottom, hair, hairShine, skin, clothes, accent;
    enum Style { Long, Bob, Bun } style;
};

// The girl number picks the motif, model file, expression and accessories, while the look supplies
// colours and hair style. The two must be passed as a matching pair.
MenuArt::Pixels PaintPortrait(const Look& k, int girl) {
    Painter pt(256, 256);
    pt.Fill([](vec2) { return -1.0f; },
            [&](vec2 p) { return vec4(glm::mix(k.bgTop, k.bgBottom, p.y), 1.0f); });
    // Background motifs: sparkles, confetti dots or soft leaves.
    const std::array<vec2, 6> spots = {vec2(0.14f, 0.16f), vec2(0.84f, 0.12f), vec2(0.9f, 0.5f),
                                       vec2(0.1f, 0.55f),  vec2(0.2f, 0.86f),  vec2(0.78f, 0.8f)};
    for (size_t i = 0; i < spots.size(); ++i) {
        // The size cycles through 0.03, 0.045 and 0.06, so neighbouring spots differ.
        float s = 0.03f + 0.015f * static_cast<float>(i % 3);
        if (girl == 0) pt.Fill([&](vec2 p) { return Star(p, spots[i], s * 1.4f); }, vec3(1.0f), 0.85f);
        if (girl == 1) pt.Fill([&](vec2 p) { return Circle(p, spots[i], s * 0.55f); }, i % 2 ? Hex(0xFFFFFF) : k.accent, 0.7f);
        if (girl == 2) pt.Fill([&](vec2 p) { return Ellipse(p, spots[i], vec2(s, s * 0.45f), 0.7f); }, vec3(1.0f), 0.55f);
    }
    {
        static constexpr const char* kModels[3] = {"AnNhien", "DiemMy", "TuyetNhi"};
        MenuArt::Pixels p = pt.Finish();
        // The overlay goes on a copy holding only the gradient and motifs. On success everything
        // below is skipped; on failure the painting continues on the original canvas.
        if (OverModelPortrait(p, kModels[std::clamp(girl, 0, 2)])) return p;
    }
    // Hair behind the head.
    if (k.style == Look::Long)
        pt.Fill([](vec2 p) { return Union(Ellipse(p, vec2(0.5f, 0.47f), vec2(0.29f, 0.31f)),
                                          Box(p, vec2(0.5f, 0.72f), vec2(0.27f, 0.24f), 0.12f)); }, k.hair);
    if (k.style == Look::Bob)
        pt.Fill([](vec2 p) { return Union(Ellipse(p, vec2(0.5f, 0.48f), vec2(0.3f, 0.29f)),
                                          Box(p, vec2(0.5f, 0.62f), vec2(0.29f, 0.1f), 0.08f)); }, k.hair);
    if (k.style == Look::Bun)
        pt.Fill([](vec2 p) { return Union(Circle(p, vec2(0.5f, 0.17f), 0.11f),
                                          Ellipse(p, vec2(0.5f, 0.46f), vec2(0.27f, 0.29f))); }, k.hair);
    // Shoulders and neck.
    pt.Fill([](vec2 p) { return Ellipse(p, vec2(0.5f, 1.1f), vec2(0.38f, 0.27f)); }, k.clothes);
    // The neck comes after the clothes so that skin shows at the neckline, and before the face so
    // that the chin covers its top.
    pt.Fill([](vec2 p) { return Ellipse(p, vec2(0.5f, 0.845f), vec2(0.12f, 0.035f)); }, k.skin * 0.93f);
    pt.Fill([](vec2 p) { return Box(p, vec2(0.5f, 0.75f), vec2(0.058f, 0.09f), 0.03f); }, k.skin * 0.93f);
    // Face.
    pt.Fill([](vec2 p) { return Ellipse(p, vec2(0.5f, 0.5f), vec2(0.2f, 0.235f)); }, k.skin);
    // Fringe.
    if (k.style == Look::Bob)
        pt.Fill([](vec2 p) { return Union(Ellipse(p, vec2(0.5f, 0.32f), vec2(0.25f, 0.12f)),
                                          Ellipse(p, vec2(0.4f, 0.37f), vec2(0.14f, 0.07f), 0.3f)); }, k.hair);
    else
        pt.Fill([](vec2 p) { return Union(Ellipse(p, vec2(0.42f, 0.33f), vec2(0.2f, 0.1f), 0.35f),
                                          Ellipse(p, vec2(0.62f, 0.32f), vec2(0.16f, 0.08f), -0.4f)); }, k.hair);
    pt.Fill([](vec2 p) { return Ellipse(p, vec2(0.38f, 0.27f), vec2(0.07f, 0.02f), -0.4f); }, k.hairShine, 0.6f);
    // Brows, eyes, blush and smile.
    const vec3 ink = Hex(0x3A2230);
    for (float ex : {0.42f, 0.58f}) {
        pt.Fill([ex](vec2 p) { return Arc(p, vec2(ex, 0.475f), 0.035f, 0.005f, false); }, k.hair * 0.8f);
        if (girl == 1) {  // laughing eyes
            pt.Fill([ex](vec2 p) { return Arc(p, vec2(ex, 0.54f), 0.026f, 0.007f, false); }, ink);
        } else {
            pt.Fill([ex](vec2 p) { return Ellipse(p, vec2(ex, 0.535f), vec2(0.026f, 0.036f)); }, ink);
            pt.Fill([ex](vec2 p) { return Circle(p, vec2(ex + 0.009f, 0.522f), 0.009f); }, vec3(1.0f));
        }
        // Blush sits 0.05 outwards from each eye, at x = 0.37 and 0.63.
        pt.Fill([ex](vec2 p) { return Ellipse(p, vec2(ex + (ex < 0.5f ? -0.05f : 0.05f), 0.6f), vec2(0.04f, 0.022f)); },
                Hex(0xFF8FA3), 0.45f);
    }
    // The box squares off the upper part of the ellipse, turning it into an open laughing mouth.
    if (girl == 1)
        pt.Fill([](vec2 p) { return Union(Ellipse(p, vec2(0.5f, 0.625f), vec2(0.04f, 0.03f)),
                                          Box(p, vec2(0.5f, 0.608f), vec2(0.04f, 0.012f), 0.0f)); },
                Hex(0xC94C67));
    else
        pt.Fill([](vec2 p) { return Arc(p, vec2(0.5f, 0.61f), 0.032f, 0.0065f, true); }, Hex(0xC94C67));
    // Accessories: a flower clip, a bow, pearl earrings.
    if (girl == 0) {
        for (int i = 0; i < 5; ++i) {
            // Five petals, each 1.2566 radians (72 degrees) from the last, make a full turn.
            float a = static_cast<float>(i) * 1.2566f;
            vec2 c = vec2(0.7f, 0.3f) + 0.03f * vec2(std::cos(a), std::sin(a));
            pt.Fill([c](vec2 p) { return Circle(p, c, 0.025f); }, k.accent);
        }
        pt.Fill([](vec2 p) { return Circle(p, vec2(0.7f, 0.3f), 0.016f); }, Hex(0xFFE08A));
    }
    if (girl == 1) {
        pt.Fill([](vec2 p) { return Union(Ellipse(p, vec2(0.27f, 0.3f), vec2(0.055f, 0.035f), 0.5f),
                                          Ellipse(p, vec2(0.35f, 0.25f), vec2(0.055f, 0.035f), 0.5f)); }, k.accent);
        pt.Fill([](vec2 p) { return Circle(p, vec2(0.31f, 0.275f), 0.02f); }, k.accent * 0.85f);
    }
    if (girl == 2)
        for (float ex : {0.3f, 0.7f})
            pt.Fill([ex](vec2 p) { return Circle(p, vec2(ex, 0.6f), 0.015f); }, Hex(0xFFF8F0));
    // Collar line.
    pt.Fill([](vec2 p) { return Arc(p, vec2(0.5f, 0.81f), 0.075f, 0.008f, true); }, k.clothes * 0.85f);
    return pt.Finish();
}

// A young man's face for the default avatars: short hair with a side fringe, a shirt collar;
// AlonMan's is darker haired, in a grey hoodie, with glasses.
MenuArt::Pixels PaintManPortrait(bool alone) {
    Painter pt(256, 256);
    const vec3 bgTop = alone ? Hex(0xC9CED8) : Hex(0xB9D8F5), bgBottom = alone ? Hex(0xE9E4EC) : Hex(0xE6F1FF);
    const vec3 hair = alone ? Hex(0x15131A) : Hex(0x2E1E16), skin = alone ? Hex(0xEDC6A4) : Hex(0xF3CDAE);
    const vec3 clothes = alone ? Hex(0x8A929E) : Hex(0x7FB6E8), ink = Hex(0x2A1A12);
    pt.Fill([](vec2) { return -1.0f; }, [&](vec2 p) { return vec4(glm::mix(bgTop, bgBottom, p.y), 1.0f); });
    {
        // The same snapshot step as in PaintPortrait: the face below is painted only when the
        // model picture cannot be used.
        MenuArt::Pixels p = pt.Finish();
        if (OverModelPortrait(p, alone ? "AlonMan" : "man")) return p;
    }
    pt.Fill([](vec2 p) { return Ellipse(p, vec2(0.5f, 1.1f), vec2(0.4f, 0.28f)); }, clothes);
    pt.Fill([](vec2 p) { return Box(p, vec2(0.5f, 0.76f), vec2(0.06f, 0.09f), 0.03f); }, skin * 0.93f);
    if (!alone)  // white collar points
        for (float s : {-1.0f, 1.0f})
            pt.Fill([s](vec2 p) { return Ellipse(p, vec2(0.5f + s * 0.07f, 0.86f), vec2(0.07f, 0.03f), s * 0.5f); }, vec3(1.0f));
    else  // hood rim
        pt.Fill([](vec2 p) { return Arc(p, vec2(0.5f, 0.83f), 0.12f, 0.02f, true); }, clothes * 0.85f);
    // Ears, face, hair cap and fringe.
    for (float ex : {0.3f, 0.7f}) pt.Fill([ex](vec2 p) { return Ellipse(p, vec2(ex, 0.52f), vec2(0.035f, 0.055f)); }, skin * 0.95f);
    // Drawn after the ears so that the face, whose sides reach x = 0.3 and 0.7, hides their inner
    // halves.
    pt.Fill([](vec2 p) { return Ellipse(p, vec2(0.5f, 0.5f), vec2(0.2f, 0.23f)); }, skin);
    pt.Fill([](vec2 p) { return Union(Ellipse(p, vec2(0.5f, 0.33f), vec2(0.23f, 0.12f)),
                                      Ellipse(p, vec2(0.58f, 0.36f), vec2(0.17f, 0.07f), -0.35f)); }, hair);
    // The tilt grows with the distance from the middle, from -0.28 radians at x = 0.36 to 0.3 at x
    // = 0.65, so the spikes fan outwards.
    if (!alone)  // a few spikes on top
        for (float x : {0.36f, 0.46f, 0.56f, 0.65f})
            pt.Fill([x](vec2 p) { return Ellipse(p, vec2(x, 0.23f), vec2(0.045f, 0.06f), (x - 0.5f) * 2.0f); }, hair);
    pt.Fill([](vec2 p) { return Ellipse(p, vec2(0.4f, 0.27f), vec2(0.07f, 0.018f), -0.3f); }, hair + vec3(0.25f), 0.5f);
    for (float ex : {0.42f, 0.58f}) {
        pt.Fill([ex](vec2 p) { return Box(p, vec2(ex, 0.465f), vec2(0.035f, 0.007f), 0.006f); }, hair * 0.9f);
        pt.Fill([ex](vec2 p) { return Ellipse(p, vec2(ex, 0.53f), vec2(0.022f, 0.03f)); }, ink);
        pt.Fill([ex](vec2 p) { return Circle(p, vec2(ex + 0.008f, 0.52f), 0.007f); }, vec3(1.0f));
        // The absolute value of a circle's distance, less 0.007, leaves a ring from radius 0.048
        // to 0.062.
        if (alone) pt.Fill([ex](vec2 p) { return std::abs(Circle(p, vec2(ex, 0.53f), 0.055f)) - 0.007f; }, Hex(0x1E1E22));
    }
    // The bridge spans x = 0.472 to 0.528 and overlaps both rings, whose inner edges lie at 0.482
    // and 0.518.
    if (alone) pt.Fill([](vec2 p) { return Box(p, vec2(0.5f, 0.525f), vec2(0.028f, 0.006f), 0.0f); }, Hex(0x1E1E22));
    pt.Fill([alone](vec2 p) { return Arc(p, vec2(0.5f, 0.61f), alone ? 0.025f : 0.035f, 0.0065f, true); }, Hex(0xA85A54));
    return pt.Finish();
}

MenuArt::Pixels PaintBackground() {
    Painter pt(160, 90);
    pt.Fill([](vec2) { return -1.0f; }, [](vec2 p) {
        vec3 top = Hex(0xFFF3EC), mid = Hex(0xFDE1E6), bottom = Hex(0xF8C9D4);
        // Two gradients that meet in the same middle colour at 0.55, so no seam shows.
        vec3 c = p.y < 0.55f ? glm::mix(top, mid, p.y / 0.55f) : glm::mix(mid, bottom, (p.y - 0.55f) / 0.45f);
        return vec4(c, 1.0f);
    });
    // Each entry is the centre x, centre y and vertical radius.
    const std::array<vec3, 7> blobs = {vec3(0.08f, 0.2f, 0.09f), vec3(0.3f, 0.08f, 0.05f),
                                       vec3(0.62f, 0.15f, 0.07f), vec3(0.92f, 0.3f, 0.1f),
                                       vec3(0.8f, 0.82f, 0.08f), vec3(0.15f, 0.85f, 0.06f),
                                       vec3(0.5f, 0.92f, 0.05f)};
    // The horizontal radius is scaled by 9/16 because unit coordinates stretch with the 160 x 90
    // canvas. A radius of 0.09 becomes about 8.1 pixels both ways, a true circle.
    for (vec3 b : blobs)
        pt.Fill([b](vec2 p) { return Ellipse(p, vec2(b.x, b.y), vec2(b.z * 0.5625f, b.z)); },
                vec3(1.0f), 0.35f);
    return pt.Finish();
}

MenuArt::Pixels PaintHeart() {
    Painter pt(96, 96);
    pt.Fill(Heart, vec3(1.0f));
    return pt.Finish();
}

MenuArt::Pixels PaintGlow() {
    Painter pt(64, 64);
    pt.Fill([](vec2) { return -1.0f; }, [](vec2 p) {
        float d = glm::length(p - vec2(0.5f)) * 2.0f;
        // Opacity falls to zero at the canvas edge, and squaring it softens the fall: halfway out
        // it is 0.25.
        float a = std::clamp(1.0f - d, 0.0f, 1.0f);
        return vec4(1.0f, 1.0f, 1.0f, a * a);
    });
    return pt.Finish();
}

// The order matches the girl numbers 0 to 2 that Paint passes along with each entry.
const Look kLooks[3] = {
    {Hex(0xCDBAF2), Hex(0xF9D7EA), Hex(0x6B4331), Hex(0xA8765C), Hex(0xFDE4D4), Hex(0xF4E9FF), Hex(0xFF9EC1), Look::Long},
    {Hex(0xFFD5A8), Hex(0xFFB2BE), Hex(0x9C4E2B), Hex(0xD08A5E), Hex(0xFCE0CC), Hex(0xFFD166), Hex(0xFF5F86), Look::Bob},
    {Hex(0xBEE3DA), Hex(0xEEF3E2), Hex(0x2D2024), Hex(0x6A5157), Hex(0xF9E0D2), Hex(0x5F8197), Hex(0xFFFFFF), Look::Bun},
};

// Clears the pixels outside the inscribed circle, with a soft white rim inside it.
void CutRound(MenuArt::Pixels& p) {
    // Expects a square picture, since the width alone sets the centre and radius.
    const float r = 0.5f * static_cast<float>(p.width);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // The circle ends one pixel short of the border, leaving room for its soft edge. At
            // 256 pixels the radius is 127, and the white rim runs from 121 to 127.
            float d = glm::length(vec2(x + 0.5f - r, y + 0.5f - r)) - (r - 1.0f);
            uint8_t* px = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
            if (d > -6.0f && d <= 0.0f)
                px[0] = px[1] = px[2] = 255;  // rim
            px[3] = static_cast<uint8_t>(px[3] * std::clamp(0.5f - d, 0.0f, 1.0f));
        }
}

}  // namespace

// Takes no lock, so two threads must not paint the same piece at once, nor a face while its
// portrait is being painted. The returned reference points into the static cache and stays valid
// between calls.
const MenuArt::Pixels& MenuArt::Paint(ArtPiece piece) {
    static std::array<Pixels, static_cast<size_t>(ArtPiece::Count)> cache;
    Pixels& p = cache[static_cast<size_t>(piece)];
    if (p.shared) return p;
    switch (piece) {
        case ArtPiece::PortraitDreamy: p = PaintPortrait(kLooks[0], 0); break;
        case ArtPiece::PortraitHumorous: p = PaintPortrait(kLooks[1], 1); break;
        case ArtPiece::PortraitMature: p = PaintPortrait(kLooks[2], 2); break;
        case ArtPiece::Background: p = PaintBackground(); break;
        case ArtPiece::Heart: p = PaintHeart(); break;
        case ArtPiece::Glow: p = PaintGlow(); break;
        case ArtPiece::FaceMan:
        case ArtPiece::FaceAlonMan:
            p = PaintManPortrait(piece == ArtPiece::FaceAlonMan);
            CutRound(p);
            break;
        case ArtPiece::FaceDreamy:
        case ArtPiece::FaceHumorous:
        case ArtPiece::FaceMature: {
            // Relies on the enum listing the three portraits first and the faces in the same
            // order: FaceHumorous is 4, less 3 gives 1, which is PortraitHumorous.
            int girl = static_cast<int>(piece) - static_cast<int>(ArtPiece::FaceDreamy);
            const Pixels& portrait = Paint(static_cast<ArtPiece>(girl));
            p.width = portrait.width;
            p.height = portrait.height;
            // A copy is needed because the portrait's pixels are shared and const, while CutRound
            // writes in place.
            p.rgba = *portrait.shared;
            CutRound(p);
            break;
        }
        case ArtPiece::Count: return p;
    }
    // Must come last: it moves the pixels out of rgba and sets the pointer that marks the piece as
    // done.
    p.Share();
    return p;
}

void MenuArt::PaintAll() {
    // Each piece writes only its own cache slot; the round faces are cut from the girls'
    // portraits, so they follow once those are done.
    // The browser build has no threads: there they paint one after another.
#ifdef __EMSCRIPTEN__
    constexpr bool kSideBySide = false;
#else
    constexpr bool kSideBySide = true;
#endif
    std::vector<std::thread> painters;
    for (ArtPiece piece : {ArtPiece::PortraitDreamy, ArtPiece::PortraitHumorous,
                           ArtPiece::PortraitMature, ArtPiece::Background, ArtPiece::Heart,
                           ArtPiece::Glow, ArtPiece::FaceMan, ArtPiece::FaceAlonMan}) {
        // The piece is captured by value because the loop variable changes while the threads run.
        if (kSideBySide) painters.emplace_back([piece] { Paint(piece); });
        else Paint(piece);
    }
    // Joining makes the finished portraits visible to this thread before the faces read them, and
    // a thread object must not be destroyed while still joinable.
    for (std::thread& t : painters) t.join();
    for (ArtPiece piece : {ArtPiece::FaceDreamy, ArtPiece::FaceHumorous, ArtPiece::FaceMature})
        Paint(piece);
}

// The component keeps ownership of the sprite, so callers must not delete the pointer or use it
// after the component is gone.
Sprite* MenuArt::Get(ArtPiece piece) {
    auto& slot = sprites_[static_cast<size_t>(piece)];
    if (!slot) {
        const Pixels& px = Paint(piece);
        slot = Sprite::FromSharedPixels(px.width, px.height, px.shared);
    }
    return slot.get();
}

// Out-of-range types are clamped rather than rejected: -1 gives the first portrait and 5 the last.
Sprite* MenuArt::Portrait(int girlType) {
    static constexpr ArtPiece kPieces[3] = {ArtPiece::PortraitDreamy, ArtPiece::PortraitHumorous,
                                            ArtPiece::PortraitMature};
    return Get(kPieces[std::clamp(girlType, 0, 2)]);
}

// Adds the clamped type to FaceDreamy, so the three faces must stay consecutive in the enum.
Sprite* MenuArt::Face(int girlType) {
    return Get(static_cast<ArtPiece>(static_cast<int>(ArtPiece::FaceDreamy) + std::clamp(girlType, 0, 2)));
}

}  // namespace kemora
