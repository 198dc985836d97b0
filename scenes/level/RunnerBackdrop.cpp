// The runner's scenery made from the level's place.
#include "scenes/level/RunnerBackdrop.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/DataDir.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "game/characters/MeshBuilder.h"
#include "game/story/GameManager.h"

namespace kemora {

namespace {

std::shared_ptr<const MeshData> Build(const std::function<void(MeshBuilder&)>& fn) {
    MeshBuilder b;
    fn(b);
    return b.Finish();
}

glm::vec4 Shade(glm::vec4 c, float k) { return glm::vec4(glm::clamp(glm::vec3(c) * k, 0.0f, 1.0f), c.a); }
glm::vec4 Mix(glm::vec4 a, glm::vec4 b, float t) { return glm::vec4(glm::mix(glm::vec3(a), glm::vec3(b), t), 1.0f); }

// The colour a list of stops (bottom to top) has at t in [0, 1].
glm::vec4 Along(const std::vector<glm::vec4>& stops, float t) {
    if (stops.size() == 1) return stops.front();
    const float at = std::clamp(t, 0.0f, 1.0f) * float(stops.size() - 1);
    const auto i = std::min(stops.size() - 2, std::size_t(at));
    return Mix(stops[i], stops[i + 1], at - float(i));
}

constexpr float kHillHalfWidth = 5.0f;
constexpr float kSkyZ = 40.0f;

RunnerLook DefaultLook() {
    RunnerLook l;
    for (auto [y, hex] : std::initializer_list<std::pair<float, const char*>>{
             {-0.5f, "#FFD8B8"}, {0.0f, "#FFD8B8"}, {2.5f, "#FFC4B4"}, {5.0f, "#F4A9B8"}, {12.0f, "#C99BC4"}})
        l.sky.emplace_back(y, HexColour(hex));
    l.hills[0] = HexColour("#C9A3C0");
    l.hills[1] = HexColour("#D4B0C4");
    l.hills[2] = HexColour("#BE9CBC");
    l.field = HexColour("#B9C98E");
    l.verge = HexColour("#A8C48A");
    l.path = HexColour("#C9C2B8");
    l.pathEdge = HexColour("#E8E1D6");
    l.earth = HexColour("#9C8C80");
    l.joints = HexColour("#B2AAA0");
    for (const char* hex : {"#F4A261", "#E9C46A", "#A8DADC", "#F7B2BD", "#B8E0A5", "#CDB4DB"}) l.walls.push_back(HexColour(hex));
    l.roof = HexColour("#8D5A4A");
    l.window = HexColour("#FFF6D5");
    l.trunk = HexColour("#7A5230");
    l.leaves = HexColour("#5FAD56");
    l.sea = HexColour("#5FA8C8");
    return l;
}

bool Has(const StageSet& set, const char* kind) {
    return std::any_of(set.pieces.begin(), set.pieces.end(), [&](const StagePiece& p) { return p.kind == kind; });
}

// The colours of the set's pieces of these kinds, in file order, each once.
std::vector<glm::vec4> ColoursOf(const StageSet& set, std::initializer_list<const char*> kinds) {
    std::vector<glm::vec4> out;
    for (const StagePiece& p : set.pieces)
        if (std::any_of(kinds.begin(), kinds.end(), [&](const char* k) { return p.kind == k; }))
            for (const glm::vec4& c : p.colours)
                if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    return out;
}

}  // namespace

RunnerLook RunnerLookFor(const std::optional<StageSet>& found) {
    RunnerLook l = DefaultLook();
    if (!found) return l;
    const StageSet& set = *found;
    l.time = set.time;
    const bool night = set.time == "night", rain = set.time == "rain", indoor = set.time == "indoor";
    if (Has(set, "sea")) l.theme = RunnerLook::Theme::Beach;
    else if (indoor) l.theme = RunnerLook::Theme::Festive;
    else if (Has(set, "pine")) l.theme = night ? RunnerLook::Theme::Camp : RunnerLook::Theme::Highland;
    else if (night) l.theme = RunnerLook::Theme::City;
    else l.theme = RunnerLook::Theme::Town;

    // The sky: the place's own, horizon to top; an indoor place (whose "sky" is its walls) runs
    // out in the street at dusk.
    std::vector<glm::vec4> sky = set.sky;
    if (indoor) sky = {HexColour("#F6C9A0"), HexColour("#E8A0A0"), HexColour("#B07AA8"), HexColour("#5E4A86")};
    l.sky.clear();
    l.sky.emplace_back(-0.5f, sky.front());
    l.sky.emplace_back(0.0f, sky.front());
    l.sky.emplace_back(2.5f, Along(sky, 1.0f / 3.0f));
    l.sky.emplace_back(5.0f, Along(sky, 2.0f / 3.0f));
    l.sky.emplace_back(12.0f, sky.back());

    // Far hills take the place's farthest ground, hazed toward the horizon; the field its nearer band.
    const glm::vec4 ground = indoor ? HexColour("#8FA86E") : set.ground;
    const glm::vec4 far = !indoor && !set.bands.empty() ? set.bands.back().colour : ground;
    const glm::vec4 haze = sky.front();
    l.hills[0] = Mix(far, haze, 0.3f);
    l.hills[1] = Mix(Shade(far, 1.1f), haze, 0.38f);
    l.hills[2] = Mix(Shade(far, 0.9f), haze, 0.25f);
    l.field = !indoor && !set.bands.empty() ? set.bands.front().colour : Shade(ground, 1.06f);
    l.verge = ground;

    using T = RunnerLook::Theme;
    switch (l.theme) {
        case T::Beach: l.path = HexColour("#C9A57A"); break;  // a boardwalk over the sand
        case T::Camp: l.path = HexColour("#6E5A44"); break;    // a trodden earth path
        case T::Highland: l.path = HexColour("#9C7E5C"); break;
        case T::Festive: l.path = HexColour("#B9897A"); break;  // old brick
        case T::City: l.path = HexColour("#8A8290"); break;
        case T::Town: l.path = rain ? HexColour("#5A5F6A") : Mix(l.path, ground, 0.35f); break;
    }
    l.pathEdge = Shade(l.path, 1.15f);
    l.earth = Shade(l.path, 0.72f);
    l.joints = Shade(l.path, 0.88f);

    std::vector<glm::vec4> walls = ColoursOf(set, {"building", "house", "shop"});
    if (l.theme == T::Beach)
        walls = {HexColour("#E63946"), HexColour("#F1FAEE"), HexColour("#457B9D"), HexColour("#F4A261")};
    if (l.theme == T::Camp) walls = {HexColour("#E07A5F"), HexColour("#F2CC8F"), HexColour("#81B29A")};
    if (l.theme == T::Festive) walls = {HexColour("#F2C14E"), HexColour("#F4D58D"), HexColour("#E9B872")};
    if (!walls.empty()) l.walls = walls;
    const std::vector<glm::vec4> leaves = ColoursOf(set, {"pine", "tree", "plant", "bush"});
    if (!leaves.empty()) l.leaves = leaves.front();
    else if (night || rain) l.leaves = Shade(l.leaves, 0.6f);  // the default green, dimmed for the dark
    if (l.theme == T::Festive) l.leaves = HexColour("#F7A8C4");  // peach blossom
    const std::vector<glm::vec4> sea = ColoursOf(set, {"sea"});
    if (!sea.empty()) l.sea = sea.front();
    l.roof = l.theme == T::Festive ? HexColour("#B23A2E") : night || rain ? Shade(l.roof, 0.7f) : l.roof;
    l.litWindows = night || rain || indoor;
    l.window = l.litWindows ? HexColour("#FFD98A") : HexColour("#FFF6D5");
    l.stars = night;
    l.rain = rain;
    l.sun = set.time == "sunset" || set.time == "sunrise";
    return l;
}

std::vector<RunnerHill> RunnerHills(const RunnerLook& look) {
    std::vector<RunnerHill> hills;
    if (look.theme == RunnerLook::Theme::Beach) return hills;  // the sea lies there
    // Mountains behind the camp and the highland; rolling hills elsewhere.
    const bool high = look.theme == RunnerLook::Theme::Camp || look.theme == RunnerLook::Theme::Highland;
    for (int i = 0; i < 7; ++i)
        hills.push_back({-21.0f + 7.0f * float(i), (high ? 3.2f : 2.2f) + (high ? 0.9f : 0.6f) * float(i % 3)});
    return hills;
}

std::shared_ptr<const MeshData> RunnerSkyMesh(const RunnerLook& look) {
    const std::vector<RunnerHill> hills = RunnerHills(look);
    return Build([&](MeshBuilder& b) {
        MeshData& d = b.data();
        const auto& rows = look.sky;
        // The hills' outline is a 16-sided polygon inside each ellipse; it holds the ellipse
        // shrunk by cos(pi / 16) about its centre, less a margin here.
        constexpr float kInside = 0.97f, kSeam = 0.05f;
        // A column starts under the one hill that hides all of it (a dome's lowest over the
        // column is at one of its ends), or under the pavement's top.
        auto dome = [](const RunnerHill& h, float x) {
            const float u = (x - h.x) / (kHillHalfWidth * kInside);
            return std::abs(u) < 1.0f ? h.height * kInside * std::sqrt(1.0f - u * u) : 0.0f;
        };
        auto colourAt = [&rows](float y) {
            for (size_t i = 0; i + 1 < rows.size(); ++i) {
                const float y0 = rows[i].first, y1 = rows[i + 1].first;
                if (y >= y1) continue;
                return y <= y0 ? rows[i].second : glm::mix(rows[i].second, rows[i + 1].second, (y - y0) / (y1 - y0));
            }
            return rows.back().second;
        };
        // The gradient between two heights over [x0, x1], cut at the colour rows.
        auto span = [&](float x0, float x1, float from, float to) {
            std::vector<std::pair<float, glm::vec4>> column{{from, colourAt(from)}};
            for (auto& [y, colour] : rows)
                if (y > from && y < to) column.emplace_back(y, colour);
            column.emplace_back(to, colourAt(to));
            const auto base = static_cast<std::uint32_t>(d.positions.size());
            for (auto& [y, colour] : column)
                for (float x : {x0, x1}) {
                    d.positions.push_back({x, y, kSkyZ});
                    d.normals.push_back({0, 0, -1});
                    d.colors.push_back(colour);
                    d.boneIndices.push_back(glm::ivec4(0));
                    d.boneWeights.push_back({1, 0, 0, 0});
                }
            for (std::uint32_t r = 0; r + 1 < column.size(); ++r)
                for (std::uint32_t i : {2 * r, 2 * r + 2, 2 * r + 1, 2 * r + 1, 2 * r + 2, 2 * r + 3})
                    d.indices.push_back(base + i);
        };
        // Columns only up to the highest start; one wall across above it (every edge costs the
        // rasteriser partly covered blocks on both sides).
        constexpr float kStep = 0.5f;
        std::vector<std::pair<float, float>> starts;  // x0, start
        float top = 0.0f;
        for (float x0 = -30.0f; x0 < 30.0f - 1e-3f; x0 += kStep) {
            const float x1 = std::min(30.0f, x0 + kStep);
            float start = 0.0f;
            for (const RunnerHill& h : hills) start = std::max(start, std::min(dome(h, x0), dome(h, x1)));
            starts.emplace_back(x0, start - kSeam);
            top = std::max(top, start - kSeam);
        }
        for (size_t i = 0; i < starts.size();) {
            size_t j = i + 1;
            while (j < starts.size() && starts[j].second == starts[i].second) ++j;
            const float x1 = j < starts.size() ? starts[j].first : 30.0f;
            if (starts[i].second < top) span(starts[i].first, x1, starts[i].second, top);
            i = j;
        }
        span(-30.0f, 30.0f, top, 12.0f);
    });
}

std::shared_ptr<const MeshData> RunnerHillsMesh(const RunnerLook& look) {
    const std::vector<RunnerHill> hills = RunnerHills(look);
    return Build([&](MeshBuilder& b) {
        for (size_t i = 0; i < hills.size(); ++i)
            b.Ellipsoid({hills[i].x, 0.0f, 25.0f}, {kHillHalfWidth, hills[i].height, 2.0f}, look.hills[i % 3], 8, 16);
        if (look.theme == RunnerLook::Theme::Beach) {
            // The sea to the horizon, a lighter line where it meets the sand.
            b.Box({0, 0.35f, 25.0f}, {30.0f, 0.4f, 0.5f}, look.sea);
            b.Box({0, 0.02f, 21.0f}, {30.0f, 0.05f, 0.5f}, Shade(look.sea, 1.35f));
        }
        // Their lower halves (under y = 0, the pavement's and the verge's top) are behind the
        // pavement, the verge and the earth in the run's view: not drawn.
        {
            MeshData& d = b.data();
            std::vector<std::uint32_t> kept;
            kept.reserve(d.indices.size());
            for (size_t t = 0; t + 2 < d.indices.size(); t += 3) {
                const std::uint32_t* tri = &d.indices[t];
                if (std::max({d.positions[tri[0]].y, d.positions[tri[1]].y, d.positions[tri[2]].y}) <= 1e-4f) continue;
                kept.insert(kept.end(), tri, tri + 3);
            }
            d.indices = std::move(kept);
        }
        // The field and the verge show only their tops: the pavement and the earth hide their
        // fronts, and the sky's foot, in the run's view, so they are a seam deep where the
        // pavement (20 either side) stands in front; past its ends the verge reaches down to the
        // earth's top.
        b.Box({0, -0.025f, 20.0f}, {30.0f, 0.025f, 4.0f}, look.field);
        b.Box({0, -0.025f, 9.0f}, {20.0f, 0.025f, 5.0f}, look.verge);
        for (float x : {-25.0f, 25.0f}) b.Box({x, -0.5f, 9.0f}, {5.0f, 0.5f, 5.0f}, look.verge);
    });
}

std::shared_ptr<const MeshData> RunnerPathMesh(const RunnerLook& look) {
    return Build([&](MeshBuilder& b) {
        b.Box({0, 0, 0}, {20.0f, 0.5f, 1.2f}, look.path);
        b.Box({0, 0.49f, -0.9f}, {20.0f, 0.02f, 0.3f}, look.pathEdge);
    });
}

std::shared_ptr<const MeshData> RunnerEarthMesh(const RunnerLook& look) {
    constexpr float kRunnerZ = -1.3f;
    return Build([&](MeshBuilder& b) {
        b.Box({0, -5.0f, kRunnerZ}, {30.0f, 4.0f, 1.2f}, look.earth);
        b.Box({0, -1.06f, kRunnerZ - 1.21f}, {30.0f, 0.06f, 0.01f}, look.pathEdge);
        for (int i = 0; i < 20; ++i)  // paving joints, or boards
            b.Box({-28.5f + 3.0f * static_cast<float>(i), -0.5f, kRunnerZ - 1.21f}, {0.02f, 0.5f, 0.01f}, look.joints);
    });
}

namespace {

void House(MeshBuilder& b, MeshBuilder& glow, const RunnerLook& l, int i, float h, float width) {
    const glm::vec4 wall = l.walls[std::size_t(i) % l.walls.size()];
    b.Box({0, h * 0.5f, 0}, {width, h * 0.5f, 0.6f}, wall);
    b.Box({0, h + 0.15f, 0}, {width + 0.1f, 0.15f, 0.7f}, l.roof);
    const int rows = std::max(1, int(h / 1.1f)), cols = width > 1.0f ? 2 : 1;
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < cols; ++k) {
            const glm::vec3 at{cols == 1 ? 0.0f : -0.5f * width / 1.2f + float(k) * width / 1.2f,
                               h * (0.3f + 0.6f * (float(r) + 0.5f) / float(rows)), -0.62f};
            // Lit windows glow whatever the light; some stay dark.
            if (l.litWindows && (i + r + k) % 4 != 1) glow.Box(at, {0.22f, 0.2f, 0.02f}, l.window);
            else b.Box(at, {0.22f, 0.2f, 0.02f}, l.litWindows ? Shade(wall, 0.45f) : l.window);
        }
}

void RoundTree(MeshBuilder& b, const RunnerLook& l) {
    b.Box({0, 0.6f, 0}, {0.1f, 0.6f, 0.1f}, l.trunk);
    b.Ellipsoid({0, 1.5f, 0}, {0.7f, 0.7f, 0.5f}, l.leaves);
}

void Pine(MeshBuilder& b, const RunnerLook& l, float scale) {
    b.Box({0, 0.3f * scale, 0}, {0.09f, 0.3f * scale, 0.09f}, l.trunk);
    for (int t = 0; t < 3; ++t) {
        const float base = (0.45f + 0.55f * float(t)) * scale;
        b.Cone({0, base + 1.0f * scale, 0}, 0.0f, {0, base, 0}, (0.75f - 0.17f * float(t)) * scale, Shade(l.leaves, 1.0f + 0.08f * float(t)),
               1.0f, 10);
    }
}

}  // namespace

std::pair<std::shared_ptr<const MeshData>, std::shared_ptr<const MeshData>> RunnerPieceMeshes(const RunnerLook& l, int i) {
    MeshBuilder b, glow;
    const float h = 1.6f + static_cast<float>((i * 7) % 4) * 0.5f;
    using T = RunnerLook::Theme;
    switch (l.theme) {
        case T::Town:
            if (i % 3 == 2) RoundTree(b, l);
            else House(b, glow, l, i, h, 1.2f);
            break;
        case T::City:
            if (i % 3 == 2) {
                // A street lamp, its head glowing.
                b.Box({0, 1.2f, 0}, {0.05f, 1.2f, 0.05f}, HexColour("#3B3B45"));
                b.Box({0.18f, 2.4f, 0}, {0.22f, 0.04f, 0.05f}, HexColour("#3B3B45"));
                glow.Ellipsoid({0.36f, 2.3f, 0}, {0.14f, 0.12f, 0.14f}, HexColour("#FFE6A8"));
            } else {
                House(b, glow, l, i, h + 1.4f, 1.3f);
            }
            break;
        case T::Beach:
            if (i % 2 == 0) {
                // A palm: a leaning trunk, fronds around its top.
                const glm::vec3 top{0.35f, 2.5f, 0};
                b.Capsule({0, 0, 0}, top, 0.12f, 0.08f, HexColour("#8C6A48"), 1.0f, 8);
                for (int f = 0; f < 6; ++f) {
                    const float a = float(f) * 1.047f;
                    b.Ellipsoid(top + glm::vec3(0.55f * std::cos(a), -0.12f + 0.1f * std::sin(a), 0.3f * std::sin(a)),
                                {0.6f, 0.08f, 0.22f}, Shade(l.leaves, 0.9f + 0.05f * float(f % 3)), 6, 8);
                }
            } else {
                // A beach umbrella over a towel.
                const glm::vec4 stripe = l.walls[std::size_t(i / 2) % l.walls.size()];
                b.Box({0, 0.75f, 0}, {0.03f, 0.75f, 0.03f}, HexColour("#F1FAEE"));
                b.Cone({0, 1.75f, 0}, 0.0f, {0, 1.35f, 0}, 0.9f, stripe, 1.0f, 12);
                b.Box({0.3f, 0.02f, -0.2f}, {0.45f, 0.02f, 0.25f}, l.walls[std::size_t(i + 1) % l.walls.size()]);
            }
            break;
        case T::Camp:
            if (i % 3 == 1) {
                // A tent, lit from inside, and its glow on the ground.
                const glm::vec4 cloth = l.walls[std::size_t(i / 3) % l.walls.size()];
                b.Cone({0, 1.2f, 0}, 0.0f, {0, 0, 0}, 1.0f, cloth, 0.8f, 4);
                glow.Box({0, 0.3f, -0.75f}, {0.18f, 0.3f, 0.02f}, HexColour("#FFC870"));
            } else {
                Pine(b, l, 1.0f + 0.25f * float(i % 2));
            }
            break;
        case T::Highland:
            if (i % 3 == 1) {
                House(b, glow, l, i, 1.4f, 1.0f);
            } else {
                Pine(b, l, 1.1f + 0.2f * float(i % 2));
                for (int f = 0; f < 3; ++f)  // flowers at its foot
                    b.Ellipsoid({-0.5f + 0.5f * float(f), 0.12f, -0.4f}, {0.14f, 0.12f, 0.1f},
                                f % 2 ? HexColour("#E8A0C8") : HexColour("#F4E07A"), 6, 8);
            }
            break;
        case T::Festive:
            if (i % 3 == 2) {
                // A peach tree in blossom.
                b.Capsule({0, 0, 0}, {0.1f, 1.3f, 0}, 0.09f, 0.06f, HexColour("#6B4430"), 1.0f, 8);
                for (int k = 0; k < 5; ++k)
                    b.Ellipsoid({-0.45f + 0.22f * float(k), 1.35f + 0.25f * float(k % 2), 0}, {0.36f, 0.3f, 0.3f},
                                Shade(l.leaves, 0.92f + 0.04f * float(k)), 6, 10);
            } else {
                House(b, glow, l, i, h, 1.2f);
                // Red lanterns hung under the eaves.
                for (float x : {-0.7f, 0.7f}) glow.Ellipsoid({x, h - 0.2f, -0.7f}, {0.14f, 0.18f, 0.14f}, HexColour("#E0342A"), 6, 8);
            }
            break;
    }
    auto body = b.Finish();
    return {body, glow.vertexCount() > 0 ? glow.Finish() : nullptr};
}

std::shared_ptr<const MeshData> RunnerSkyExtrasMesh(const RunnerLook& l) {
    if (!l.stars && !l.rain && !l.sun) return nullptr;
    return Build([&](MeshBuilder& b) {
        if (l.stars) {
            // A moon and stars scattered high (a fixed pattern: the same sky at every run).
            b.Ellipsoid({7.5f, 4.7f, 38.0f}, {0.5f, 0.5f, 0.1f}, HexColour("#F4F0D8"), 8, 16);
            for (int s = 0; s < 48; ++s) {
                const float x = -14.0f + float((s * 37) % 29), y = 3.2f + float((s * 53) % 17) * 0.28f;
                const float r = 0.035f + 0.025f * float(s % 3);
                b.Box({x, y, 39.0f}, {r, r, 0.01f}, HexColour(s % 5 ? "#FFF6D0" : "#FFE08A"));
            }
        }
        if (l.sun) {
            // A low sun at the horizon.
            b.Ellipsoid({-6.0f, 1.4f, 38.0f}, {1.1f, 1.1f, 0.1f}, HexColour(l.time == "sunrise" ? "#FFE2A0" : "#FFC07A"), 8, 18);
        }
        if (l.rain) {
            // Slanted streaks between the houses and the runner.
            const glm::mat3 slant = glm::mat3(glm::rotate(glm::mat4(1.0f), 0.25f, glm::vec3(0, 0, 1)));
            for (int s = 0; s < 70; ++s) {
                const float x = -13.0f + float((s * 41) % 26) + 0.37f * float(s % 3);
                const float y = 0.4f + float((s * 29) % 23) * 0.33f;
                b.Box({x, y, 1.5f}, {0.012f, 0.32f, 0.01f}, glm::vec4(0.82f, 0.86f, 0.95f, 1.0f), slant);
            }
        }
    });
}

void RunnerBackdrop::OnEnable() {
    const GameManager* gm = GameManager::instance.get();
    const int level = gm ? gm->indexTimeLinelevel : -1;
    const std::string place = level >= 0 && std::size_t(level) < places.size() ? places[std::size_t(level)] : std::string();
    if (place != shown_) Apply(place);
}

void RunnerBackdrop::Apply(const std::string& place) {
    shown_ = place;
    std::optional<StageSet> set;
    if (!place.empty()) {
        std::vector<ContentFault> faults;
        set = LoadStageSet(place, faults, ContentDir::Path());
    }
    const RunnerLook look = RunnerLookFor(set);
    if (MeshRenderer* r = sky.get()) r->mesh = RunnerSkyMesh(look);
    if (MeshRenderer* r = hills.get()) r->mesh = RunnerHillsMesh(look);
    if (MeshRenderer* r = path.get()) r->mesh = RunnerPathMesh(look);
    if (MeshRenderer* r = earth.get()) r->mesh = RunnerEarthMesh(look);
    if (MeshRenderer* r = extras.get()) {
        r->mesh = RunnerSkyExtrasMesh(look);
        r->SetEnabled(r->mesh != nullptr);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        auto [body, glowMesh] = RunnerPieceMeshes(look, int(i));
        if (MeshRenderer* r = pieces[i].get()) r->mesh = body;
        if (i < glows.size())
            if (MeshRenderer* g = glows[i].get()) {
                g->mesh = glowMesh;
                g->SetEnabled(glowMesh != nullptr);
            }
    }
    if (!place.empty()) Log::Info("RUNNER: the scenery of " + place + " (" + look.time + ")");
}

}  // namespace kemora
