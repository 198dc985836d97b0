// Stage sets: reading a place's description and building its sky, ground bands and pieces.
#include "game/characters/StageSets.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <fstream>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/ContentFile.h"
#include "engine/core/DataDir.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/characters/MeshBuilder.h"
#include "game/characters/Props.h"

namespace kemora {

namespace {

// Reads a place's JSON description into a StageSet and turns that into objects under a parent
// transform. LoadStageSet checks the name and fetches the text, ReadStageSet validates it and
// gathers faults, and a single fault drops the whole set. BuildStageSet then makes the ground,
// next the pieces and last the sky mesh, because the sky is cut away behind the solid boxes
// recorded while the pieces were built. A seed that rises with each copy drives the random detail;
// PieceMesh and the cover record both ask PieceHeight for a copy's height, so they must pass the
// same seed.
constexpr float kHalfWidth = 90.0f;  // the set reaches far past the widest camera move
// The sky wall's depth; bands starting here or further back, and boxes reaching it, do not count
// as hiding the sky.
constexpr float kSkyZ = 70.0f;
constexpr float kGroundBottom = -12.0f;
constexpr float kGroundTop = -0.03f;     // just below the actors' feet, so shoes show
constexpr float kHiddenBelow = -0.5f;    // under the ground's front face: never seen

glm::vec4 Shade(glm::vec4 c, float f) { return glm::vec4(glm::vec3(c) * f, c.a); }

// A tiny deterministic generator, so a set looks the same in every run.
struct Scatter {
    std::uint32_t s;
    float Next() {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence does not depend on
        // the platform.
        s = s * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so they are dropped; the 16 bits kept
        // give 0 to 1 with both ends possible.
        return static_cast<float>((s >> 8) & 0xFFFFu) / 65535.0f;
    }
};

// A flat quad facing the camera (normal -z) from x0 to x1, its colour changing by rows.
void GradientWall(MeshBuilder& mb, float x0, float x1, const std::vector<std::pair<float, glm::vec4>>& rows, float z) {
    MeshData& d = mb.data();
    // Indices start after the vertices already in the mesh, so several walls can share one
    // builder, as the sky's columns do.
    auto base = static_cast<std::uint32_t>(d.positions.size());
    for (auto& [y, c] : rows)
        for (float x : {x0, x1}) {
            d.positions.push_back({x, y, z});
            d.normals.push_back({0, 0, -1});
            d.colors.push_back(c);
            d.boneIndices.push_back(glm::ivec4(0));
            d.boneWeights.push_back({1, 0, 0, 0});
        }
    for (std::uint32_t r = 0; r + 1 < rows.size(); ++r) {
        std::uint32_t a = base + 2 * r;
        // The winding matches the -z normal when x0 < x1 and the rows go upward, so callers must
        // pass both in rising order.
        for (std::uint32_t i : {a, a + 2, a + 1, a + 1, a + 2, a + 3}) d.indices.push_back(i);
    }
}

void Windows(MeshBuilder& mb, float w, float h, float d, glm::vec4 body, glm::vec4 lit, float fromY, std::uint32_t seed) {
    int cols = std::max(1, static_cast<int>(std::lround(w / 0.75f)));
    // Rows fit between `fromY` and a margin under the top: h = 3 and fromY = 0.2 give 2.55 / 0.8,
    // so 3 rows at 0.65, 1.45 and 2.25.
    int rows = std::max(1, static_cast<int>((h - fromY - 0.25f) / 0.8f));
    Scatter rnd{seed};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            float x = -w / 2 + w * (static_cast<float>(c) + 0.5f) / static_cast<float>(cols);
            float y = fromY + 0.45f + 0.8f * static_cast<float>(r);
            glm::vec4 col = rnd.Next() < 0.3f ? glm::mix(body, lit, 0.35f) : lit;
            mb.Box({x, y, -d / 2 - 0.01f}, {0.14f, 0.18f, 0.01f}, col);
        }
}

// The mesh of one piece, its base at the origin; false for a kind this file does not model.
// The height a piece stands to: rows of buildings and houses vary theirs, so a street has a
// skyline.
float PieceHeight(const StagePiece& p, std::uint32_t seed) {
    float h = p.scale.y;
    // A lone piece keeps its exact height; repeated ones get 0.6 to 1.15 of it, so 4 becomes
    // anything from 2.4 to 4.6.
    if (p.count > 1 && (p.kind == "building" || p.kind == "house")) {
        Scatter vary{seed * 747796405u + 3u};
        h *= 0.6f + 0.55f * vary.Next();
    }
    return h;
}

// Kinds whose body is one opaque box from its base to its height, front face toward the camera.
bool SolidBoxKind(const std::string& k) { return k == "building" || k == "house" || k == "shop" || k == "sea"; }

bool PieceMesh(MeshBuilder& mb, const StagePiece& p, glm::vec4 c, std::uint32_t seed) {
    const float w = p.scale.x, d = p.scale.z;
    const float h = PieceHeight(p, seed);
    const glm::vec4 a = p.accent;
    const std::string& k = p.kind;
    Scatter rnd{seed * 2654435761u + 17u};
    if (k == "building") {
        mb.Box({0, h / 2, 0}, {w / 2, h / 2, d / 2}, c);
        mb.Box({0, h + 0.06f, 0}, {w / 2 + 0.06f, 0.06f, d / 2 + 0.06f}, Shade(c, 0.78f));
        Windows(mb, w, h, d, c, a, 0.2f, seed);
    } else if (k == "house") {
        mb.Box({0, h / 2, 0}, {w / 2, h / 2, d / 2}, c);
        mb.Cone({0, h + w * 0.42f, 0}, 0.02f, {0, h - 0.02f, 0}, w * 0.72f, Shade(glm::mix(c, glm::vec4(0.6f, 0.25f, 0.2f, 1), 0.6f), 1.0f),
                d / w, 4);
        mb.Box({w * 0.18f, 0.35f, -d / 2 - 0.01f}, {0.16f, 0.35f, 0.01f}, Shade(c, 0.55f));
        for (float x : {-w * 0.22f}) mb.Box({x, h * 0.6f, -d / 2 - 0.01f}, {0.16f, 0.16f, 0.01f}, a);
    } else if (k == "shop") {
        mb.Box({0, h / 2, 0}, {w / 2, h / 2, d / 2}, c);
        mb.Box({0, 0.6f, -d / 2 - 0.01f}, {w / 2 - 0.15f, 0.45f, 0.01f}, a);
        int stripes = std::max(2, static_cast<int>(w / 0.3f));
        for (int i = 0; i < stripes; ++i) {
            float x = -w / 2 + w * (static_cast<float>(i) + 0.5f) / static_cast<float>(stripes);
            mb.Box({x, 1.25f, -d / 2 - 0.18f}, {w / static_cast<float>(stripes) / 2, 0.1f, 0.18f},
                   i % 2 ? glm::vec4(1, 0.97f, 0.92f, 1) : Shade(c, 0.75f));
        }
        if (h > 1.8f) Windows(mb, w, h, d, c, a, 1.45f, seed);
    } else if (k == "hill") {
        mb.Ellipsoid({0, 0, 0}, {w / 2, h, d / 2}, c, 10, 20);
    } else if (k == "mountain") {
        mb.Cone({0, h, 0}, 0.05f, {0, 0, 0}, w / 2, c, d / w, 6);
        mb.Cone({0, h + 0.02f, -0.02f}, 0.03f, {0, h * 0.78f, -0.02f}, w * 0.11f, a, d / w, 6);
    } else if (k == "sea") {
        mb.Box({0, h / 2, 0}, {w / 2, h / 2, d / 2}, c);
        for (int i = 0; i < 14; ++i) {
            float x = -w / 2 + w * rnd.Next(), y = h * (0.2f + 0.75f * rnd.Next());
            mb.Box({x, y, -d / 2 - 0.01f}, {0.25f + 0.3f * rnd.Next(), 0.025f, 0.01f}, a);
        }
    } else if (k == "cloud") {
        mb.Ellipsoid({0, h * 0.5f, 0}, {w * 0.32f, h * 0.5f, 0.3f}, c, 8, 12);
        mb.Ellipsoid({-w * 0.3f, h * 0.3f, 0.05f}, {w * 0.24f, h * 0.33f, 0.3f}, c, 8, 12);
        mb.Ellipsoid({w * 0.3f, h * 0.32f, 0.05f}, {w * 0.22f, h * 0.36f, 0.3f}, c, 8, 12);
    } else if (k == "stars") {
        int n = std::max(6, static_cast<int>(w * h * 0.5f));
        for (int i = 0; i < n; ++i) {
            float r = 0.025f + 0.045f * rnd.Next() * rnd.Next();
            mb.Ellipsoid({-w / 2 + w * rnd.Next(), h * rnd.Next(), 0}, glm::vec3(r), i % 5 ? c : a, 3, 4);
        }
    } else if (k == "rain") {
        int n = std::max(10, static_cast<int>(w * h * 1.1f));
        glm::mat3 slant(glm::rotate(glm::mat4(1.0f), 0.22f, glm::vec3(0, 0, 1)));
        for (int i = 0; i < n; ++i) {
            float len = 0.15f + 0.2f * rnd.Next();
            mb.Box({-w / 2 + w * rnd.Next(), h * rnd.Next(), d * rnd.Next()}, {0.012f, len, 0.005f}, i % 3 ? c : a, slant);
        }
    } else if (k == "sun" || k == "glow") {
        mb.Ellipsoid({0, 0, 0}, {w / 2, w / 2, 0.05f}, c, 12, 18);
        mb.Ellipsoid({0, 0, 0.3f}, {w * 0.85f, w * 0.85f, 0.05f}, glm::mix(c, a, 0.55f), 12, 18);
    } else if (k == "window") {
        mb.Box({0, h / 2, 0}, {w / 2, h / 2, 0.05f}, c);
        mb.Box({0, h / 2, -0.06f}, {w / 2 - 0.08f, h / 2 - 0.08f, 0.01f}, a);
        mb.Box({0, h / 2, -0.08f}, {0.025f, h / 2 - 0.08f, 0.01f}, c);
        mb.Box({0, h / 2, -0.08f}, {w / 2 - 0.08f, 0.025f, 0.01f}, c);
    } else if (k == "shelf") {
        for (int level = 0; level < 3; ++level) {
            float y = h * (0.2f + 0.33f * static_cast<float>(level));
            mb.Box({0, y, 0}, {w / 2, 0.03f, d / 2}, c);
            float x = -w / 2 + 0.08f;
            while (x < w / 2 - 0.12f) {
                float bw = 0.04f + 0.05f * rnd.Next(), bh = 0.12f + 0.1f * rnd.Next();
                glm::vec4 book = glm::mix(a, glm::vec4(rnd.Next(), 0.5f + 0.4f * rnd.Next(), rnd.Next(), 1), 0.5f);
                mb.Box({x + bw, y + 0.03f + bh, -0.02f}, {bw, bh, d / 2 - 0.03f}, book);
                x += 2 * bw + 0.02f;
            }
        }
        for (float x : {-w / 2, w / 2}) mb.Box({x, h / 2, 0}, {0.03f, h / 2, d / 2}, Shade(c, 0.85f));
    } else if (k == "frame") {
        mb.Box({0, h / 2, 0}, {w / 2, h / 2, 0.03f}, c);
        mb.Box({0, h / 2, -0.035f}, {w / 2 - 0.06f, h / 2 - 0.06f, 0.01f}, a);
        mb.Ellipsoid({-w * 0.15f, h * 0.4f, -0.05f}, {w * 0.22f, h * 0.18f, 0.01f}, glm::mix(a, glm::vec4(0.4f, 0.65f, 0.5f, 1), 0.6f), 6, 10);
    } else if (k == "plant") {
        mb.Cone({0, 0.35f * h, 0}, 0.2f * w, {0, 0, 0}, 0.14f * w, Shade(a, 0.9f), 1, 10);
        for (int i = 0; i < 5; ++i) {
            float ang = -1.2f + 0.6f * static_cast<float>(i);
            mb.Ellipsoid({std::sin(ang) * 0.18f * w, h * (0.62f + 0.12f * std::cos(ang)), 0}, {0.1f * w, 0.28f * h, 0.08f * w}, c, 6, 8,
                         glm::mat3(glm::rotate(glm::mat4(1.0f), -ang * 0.6f, glm::vec3(0, 0, 1))));
        }
    } else if (k == "lanterns" || k == "lights") {
        int n = std::max(2, static_cast<int>(w / (k == "lanterns" ? 0.7f : 0.35f)));
        glm::vec3 prev{-w / 2, 0, 0};
        for (int i = 0; i <= n; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(n);
            glm::vec3 q{-w / 2 + w * t, -h * (1 - (2 * t - 1) * (2 * t - 1)), 0};
            // The wire is about a pixel wide where it is seen: a plain four-sided tube per link
            // (12 triangles) instead of a capsule with rounded ends (72), which drew the same.
            if (i > 0) mb.Cone(prev, 0.01f, q, 0.01f, glm::vec4(0.25f, 0.2f, 0.2f, 1), 1, 4);
            prev = q;
            if (i == 0 || i == n) {
                // Each end is tied to a post standing on the ground under it.
                mb.Cone({q.x, -p.at.y, 0}, 0.03f, {q.x, q.y + 0.08f, 0}, 0.025f, glm::vec4(0.3f, 0.25f, 0.22f, 1), 1, 6);
                continue;
            }
            if (k == "lanterns")
                mb.Ellipsoid(q - glm::vec3(0, 0.2f, 0), {0.13f, 0.17f, 0.13f}, p.colours[static_cast<size_t>(i) % p.colours.size()], 6, 8);
            else
                mb.Ellipsoid(q - glm::vec3(0, 0.05f, 0), glm::vec3(0.05f), i % 2 ? a : c, 4, 6);
        }
    } else if (k == "fence") {
        int n = std::max(2, static_cast<int>(w / 0.5f));
        for (int i = 0; i <= n; ++i)
            mb.Box({-w / 2 + w * static_cast<float>(i) / static_cast<float>(n), h / 2, 0}, {0.04f, h / 2, 0.04f}, c);
        for (float y : {h * 0.35f, h * 0.8f}) mb.Box({0, y, -0.05f}, {w / 2, 0.03f, 0.02f}, Shade(c, 0.9f));
    } else if (k == "pine") {
        mb.Capsule({0, 0, 0}, {0, h * 0.3f, 0}, 0.08f * w, 0.07f * w, glm::vec4(0.45f, 0.3f, 0.2f, 1), 1, 6);
        for (int i = 0; i < 3; ++i) {
            float y0 = h * (0.2f + 0.24f * static_cast<float>(i));
            mb.Cone({0, y0 + h * 0.4f, 0}, 0.01f, {0, y0, 0}, w * (0.5f - 0.12f * static_cast<float>(i)), Shade(c, 1.0f + 0.07f * static_cast<float>(i)),
                    1, 7);
        }
    } else if (k == "bush") {
        mb.Ellipsoid({0, h * 0.45f, 0}, {w * 0.3f, h * 0.5f, d / 2}, c, 7, 10);
        mb.Ellipsoid({-w * 0.28f, h * 0.3f, -0.05f}, {w * 0.24f, h * 0.35f, d / 2}, Shade(c, 1.08f), 7, 10);
        mb.Ellipsoid({w * 0.28f, h * 0.32f, -0.05f}, {w * 0.22f, h * 0.38f, d / 2}, Shade(c, 0.94f), 7, 10);
    } else if (k == "curtain") {
        for (float s : {-1.0f, 1.0f}) {
            for (int f = 0; f < 3; ++f)
                mb.Capsule({s * (w / 2 - 0.12f - 0.16f * static_cast<float>(f)), 0, 0}, {s * (w / 2 - 0.12f - 0.16f * static_cast<float>(f)), h, 0}, 0.1f,
                           0.1f, Shade(c, f % 2 ? 0.9f : 1.0f), 0.5f, 6, 0.2f);
        }
        mb.Box({0, h, -0.05f}, {w / 2, 0.08f, 0.05f}, a);
    } else if (k == "counter") {
        mb.Box({0, h / 2, 0}, {w / 2, h / 2, d / 2}, c);
        mb.Box({0, h + 0.03f, -0.02f}, {w / 2 + 0.05f, 0.03f, d / 2 + 0.05f}, a);
    } else if (k == "screen") {
        mb.Box({0, h / 2, 0.02f}, {w / 2 + 0.1f, h / 2 + 0.1f, 0.02f}, c);
        mb.Box({0, h / 2, -0.01f}, {w / 2, h / 2, 0.01f}, a);
    } else if (k == "seats") {
        int n = std::max(2, static_cast<int>(w / 0.55f));
        for (int i = 0; i < n; ++i) {
            float x = -w / 2 + w * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
            mb.Box({x, h / 2, 0}, {0.22f, h / 2, 0.08f}, c);
            mb.Box({x, h + 0.02f, 0}, {0.2f, 0.04f, 0.1f}, Shade(c, 1.15f));
        }
    } else if (k == "pillar") {
        mb.Box({0, h / 2, 0}, {w / 2, h / 2, d / 2}, c);
        mb.Box({0, h - 0.05f, 0}, {w / 2 + 0.05f, 0.05f, d / 2 + 0.05f}, a);
        mb.Box({0, 0.05f, 0}, {w / 2 + 0.05f, 0.05f, d / 2 + 0.05f}, a);
    } else if (k == "banner") {
        mb.Box({0, h / 2, 0}, {w / 2, h / 2, 0.02f}, c);
        mb.Box({0, h / 2, -0.025f}, {w / 2 - 0.08f, 0.05f, 0.01f}, a);
    } else {
        return false;
    }
    return true;
}

// Bounds coordinates, scales and steps. It also keeps counts worked out from a size within an int:
// the rain's w * h * 1.1 reaches about 1.1e8 at most.
constexpr double kMaxStageCoordinate = 1e4;

// Checked readers of the set's members: a member of the wrong kind is a fault with its place.
struct SetReader : JsonReader {
    using JsonReader::JsonReader;
    glm::vec4 Colour(const nlohmann::json& v, const std::string& place, glm::vec4 fallback) {
        if (!v.is_string()) {
            Fault(place, "a colour must be a text \"#RRGGBB\"");
            // Reading goes on with the fallback so that one pass can report further faults; the
            // recorded fault still rejects the set at the end.
            return fallback;
        }
        return HexColour(v.get<std::string>(), fallback);
    }
    // A missing key is no fault and gives the fallback; a key whose value is not a text is one.
    glm::vec4 ColourAt(const nlohmann::json& o, const char* key, const std::string& place, glm::vec4 fallback) {
        const nlohmann::json* v = Member(o, key);
        return v ? Colour(*v, place + "." + key, fallback) : fallback;
    }
    // Two or three numbers; two stand on the ground ([x, z]).
    std::optional<glm::vec3> Vec(const nlohmann::json& v, const std::string& place, bool groundPair) {
        if (!v.is_array() || v.size() < 2 || v.size() > 3) {
            Fault(place, "must be a list of two or three numbers");
            return std::nullopt;
        }
        glm::vec3 out{0.0f};
        for (size_t i = 0; i < v.size(); ++i) {
            auto n = NumberValue(v[i], place, "each entry", -kMaxStageCoordinate, kMaxStageCoordinate);
            if (!n) return std::nullopt;
            out[static_cast<int>(i)] = static_cast<float>(*n);
        }
        // [4, 12] was stored as x = 4, y = 12 and becomes (4, 0, 12); without `groundPair` the 12
        // stays in y.
        if (v.size() == 2 && groundPair) out = {out.x, 0.0f, out.y};
        return out;
    }
};

}  // namespace

SceneLight StageLightFor(const std::string& time) {
    // The key colour, the ambient and the way the key travels (camera forward, up, right). Night
    // is dimmer than day under a blue ambient, its key only a little cool so skin stays skin and
    // faces read; sunset and sunrise
    // come low from the side of the painted sun; indoors is a warm lamp.
    struct Preset {
        const char* time;
        SceneLight light;
    };
    static const Preset presets[] = {
        {"day", {}},
        {"sunrise", {{0.95f, 0.80f, 0.66f}, {0.40f, 0.37f, 0.44f}, {0.6f, -0.55f, 0.8f}}},
        {"sunset", {{1.00f, 0.68f, 0.50f}, {0.42f, 0.33f, 0.42f}, {0.6f, -0.5f, -0.8f}}},
        {"night", {{0.64f, 0.60f, 0.62f}, {0.21f, 0.22f, 0.34f}, {0.7f, -1.0f, 0.5f}}},
        {"rain", {{0.60f, 0.64f, 0.72f}, {0.38f, 0.40f, 0.47f}, {0.5f, -1.0f, 0.2f}}},
        {"indoor", {{0.92f, 0.80f, 0.66f}, {0.40f, 0.36f, 0.37f}, {0.7f, -1.0f, 0.2f}}},
    };
    for (const Preset& p : presets)
        if (time == p.time) return p.light;
    return {};
}

// The name becomes part of a file path, so dots and slashes are refused and it cannot lead out of
// the places folder.
bool IsPlainContentName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

std::optional<StageSet> ReadStageSet(const std::string& text, const std::string& place, std::vector<ContentFault>& faults) {
    const std::string file = "places/" + place + ".json";
    SetReader r(file, faults);
    const size_t before = r.faultCount();
    std::optional<nlohmann::json> parsed = r.ParseObject(text);
    if (!parsed) return std::nullopt;
    const nlohmann::json& doc = *parsed;
    StageSet set;
    set.place = place;
    set.time = r.Text(doc, "time", "time").value_or("day");
    if (std::none_of(std::begin(kStageTimes), std::end(kStageTimes), [&](const char* t) { return set.time == t; })) {
        std::string known;
        for (const char* t : kStageTimes) known += std::string(known.empty() ? "" : ", ") + t;
        r.Fault("time", "\"" + set.time + "\" is not a time of day (" + known + ")");
    }
    set.light = StageLightFor(set.time);
    // A place may set its own light over its time's: {"key": colour, "ambient": colour,
    // "from": [forward, up, right]}.
    if (const auto* light = r.Object(doc, "light", "light")) {
        auto rgb = [](glm::vec4 c) { return glm::vec3(c); };
        set.light.keyColor = rgb(r.ColourAt(*light, "key", "light", glm::vec4(set.light.keyColor, 1.0f)));
        set.light.ambient = rgb(r.ColourAt(*light, "ambient", "light", glm::vec4(set.light.ambient, 1.0f)));
        if (const auto* from = JsonReader::Member(*light, "from")) {
            if (!from->is_array() || from->size() != 3)
                r.Fault("light.from", "must be three numbers (forward, up, right)");
            else if (auto v = r.Vec(*from, "light.from", false)) {
                if (glm::length(*v) < 1e-3f) r.Fault("light.from", "must not be all zero");
                else set.light.keyFrom = *v;
            }
        }
    }
    if (const auto* sky = r.Array(doc, "sky", "sky"))
        for (size_t i = 0; i < sky->size(); ++i)
            set.sky.push_back(r.Colour((*sky)[i], "sky[" + std::to_string(i) + "]", glm::vec4(1.0f, 0.94f, 0.92f, 1)));
    if (set.sky.empty()) set.sky.push_back(glm::vec4(1.0f, 0.94f, 0.92f, 1));
    set.ground = r.ColourAt(doc, "ground", "", set.ground);
    if (const auto* bands = r.Array(doc, "bands", "bands"))
        for (size_t i = 0; i < bands->size(); ++i) {
            const auto& b = (*bands)[i];
            std::string where = "bands[" + std::to_string(i) + "]";
            if (!b.is_object()) {
                r.Fault(where, "a band must be an object");
                continue;
            }
            GroundBand g;
            g.z = std::max(kStageSetNearZ, static_cast<float>(r.Number(b, "z", where, false, -kMaxStageCoordinate, kMaxStageCoordinate).value_or(g.z)));
            g.top = static_cast<float>(r.Number(b, "top", where, false, -kMaxStageCoordinate, kMaxStageCoordinate).value_or(g.top));
            g.colour = r.ColourAt(b, "colour", where, g.colour);
            set.bands.push_back(g);
        }
    if (const auto* pieces = r.Array(doc, "pieces", "pieces"))
        for (size_t i = 0; i < pieces->size(); ++i) {
            const auto& p = (*pieces)[i];
            std::string where = "pieces[" + std::to_string(i) + "]";
            if (!p.is_object()) {
                r.Fault(where, "a piece must be an object");
                continue;
            }
            auto kind = r.Text(p, "kind", where, true);
            if (!kind) continue;
            StagePiece s;
            s.kind = *kind;
            if (const auto* at = JsonReader::Member(p, "at"))
                if (auto v = r.Vec(*at, where + ".at", true)) s.at = *v;
            s.at.z = std::max(kStageSetNearZ, s.at.z);
            if (const auto* sc = JsonReader::Member(p, "scale")) {
                if (sc->is_number()) {
                    if (auto n = r.NumberValue(*sc, where, "\"scale\"", 0, kMaxStageCoordinate)) s.scale = glm::vec3(static_cast<float>(*n));
                } else if (auto v = r.Vec(*sc, where + ".scale", false)) {
                    if (sc->size() == 3) s.scale = *v;
                    else r.Fault(where + ".scale", "must be one number or three");
                }
            }
            if (const auto* c = JsonReader::Member(p, "colour")) s.colours.push_back(r.Colour(*c, where + ".colour", glm::vec4(1.0f)));
            if (const auto* cs = r.Array(p, "colours", where))
                for (size_t k = 0; k < cs->size(); ++k)
                    s.colours.push_back(r.Colour((*cs)[k], where + ".colours[" + std::to_string(k) + "]", glm::vec4(1.0f)));
            if (s.colours.empty()) s.colours.push_back(glm::vec4(0.9f, 0.85f, 0.8f, 1));
            s.accent = r.ColourAt(p, "accent", where, s.accent);
            if (const auto* rep = r.Array(p, "repeat", where)) {
                if (rep->size() != 2) {
                    r.Fault(where + ".repeat", "must be [count, step]");
                } else {
                    s.count = r.IntValue((*rep)[0], where + ".repeat", "the count", 1, 64).value_or(1);
                    s.step = static_cast<float>(
                        r.NumberValue((*rep)[1], where + ".repeat", "the step", -kMaxStageCoordinate, kMaxStageCoordinate).value_or(0.0));
                }
            }
            set.pieces.push_back(std::move(s));
        }
    if (r.faultCount() != before) return std::nullopt;
    return set;
}

std::optional<StageSet> LoadStageSet(const std::string& place, std::vector<ContentFault>& faults, const std::string& root) {
    const std::string file = "places/" + place + ".json";
    if (!IsPlainContentName(place)) {
        faults.push_back({file, "", "the place name must be letters, digits, '_' or '-'"});
        return std::nullopt;
    }
    std::string text, why;
    if (!ReadContentFile(root, file, text, why)) {
        faults.push_back({file, "", why});
        return std::nullopt;
    }
    return ReadStageSet(text, place, faults);
}

std::optional<StageSet> LoadStageSet(const std::string& place) {
    std::vector<ContentFault> faults;
    std::optional<StageSet> set = LoadStageSet(place, faults, ContentDir::Path());
    // The test relies on the exact text "missing" arriving as the fault's message; that case gets
    // a shorter line naming just the file.
    for (const ContentFault& f : faults)
        Log::Warning("CONTENT: " + (f.message == "missing" ? f.file + " missing" : f.Line()) + "; the stage has no set");
    return set;
}

GameObject* BuildStageSet(Transform& parent, const StageSet& set) {
    World& w = parent.gameObject().world();
    GameObject* root = w.CreateObject("StageSet", &parent);
    root->AddComponent<SceneLighting>()->light = set.light;
    const glm::vec4 horizon = set.sky.front();

    // The level's camera looks straight along +z through an orthographic view, so whatever
    // stands in front hides the same part of what is behind it wherever the camera moves. The
    // sky and the bands are built without the parts the nearer ground, bands and solid pieces
    // hide: those were shaded every frame and never seen. An overlap of kSeam stays at each cut.
    constexpr float kSeam = 0.05f;
    float groundCover = kGroundTop;  // the sky is hidden below this everywhere
    for (const GroundBand& b : set.bands)
        if (b.z < kSkyZ) groundCover = std::max(groundCover, b.top);
    struct Cover {
        float x0, x1, top;
    };
    std::vector<Cover> covers;  // filled as the pieces are built

    // The sky: a wall far behind everything, from the horizon colour up to the top colour, in
    // columns that start where the ground or the solid pieces in front stop hiding it (its mesh
    // is made once the pieces are known, below).
    GameObject* skyObject = w.CreateObject("Sky", &root->transform());
    auto* skyRenderer = skyObject->AddComponent<MeshRenderer>();
    skyRenderer->material.unlit = true;
    skyRenderer->material.rim = 0.0f;
    // The ground: its front face under the actors (top just below their feet, so shoes show),
    // then the bands further back, each a step up, seen as strips.
    {
        MeshBuilder mb;
        const float top = kGroundTop;
        // (No slab under a top face: seen straight along +z a top face is edge-on, and the
        // slab's front was wholly behind the gradient wall just in front of it.)
        // Its front face: lighter at the top edge, darker toward the bottom of the screen.
        GradientWall(mb, -kHalfWidth, kHalfWidth,
                     {{kGroundBottom, Shade(set.ground, 0.62f)}, {-3.0f, Shade(set.ground, 0.85f)}, {-0.12f, set.ground},
                      {top, Shade(set.ground, 1.12f)}},
                     -3.01f);
        // A band shows only above the ground's top and the tops of the bands in front of it
        // (they hide the rest), so each is a strip from just under those to its own top.
        for (const GroundBand& b : set.bands) {
            float hidden = top;
            for (const GroundBand& nearer : set.bands)
                if (nearer.z < b.z) hidden = std::max(hidden, nearer.top);
            if (b.top <= hidden) continue;  // wholly behind the ones in front
            const float bottom = hidden - kSeam;
            mb.Box({0, (b.top + bottom) / 2, b.z + 25.0f}, {kHalfWidth, (b.top - bottom) / 2, 25.0f}, b.colour);
        }
        GameObject* ground = w.CreateObject("Ground", &root->transform());
        auto* r = ground->AddComponent<MeshRenderer>();
        r->mesh = mb.Finish();
        r->material.rim = 0.0f;
    }
    // The pieces, farther ones fading a little toward the horizon colour.
    std::uint32_t seed = 1;
    for (const StagePiece& p : set.pieces) {
        for (int i = 0; i < p.count; ++i, ++seed) {
            glm::vec3 at = p.at + glm::vec3(p.step * static_cast<float>(i), 0, 0);
            glm::vec4 colour = p.colours[static_cast<size_t>(i) % p.colours.size()];
            MeshBuilder mb;
            std::shared_ptr<const MeshData> mesh;
            bool propScale = false;
            if (PieceMesh(mb, p, colour, seed)) {
                float haze = std::clamp((at.z - kStageSetNearZ) / 70.0f, 0.0f, 0.45f);
                for (auto& c : mb.data().colors) c = glm::vec4(glm::mix(glm::vec3(c), glm::vec3(horizon), haze), c.a);
                mesh = mb.Finish();
            } else if ((mesh = PropMesh(p.kind))) {
                propScale = true;  // a prop's own shape, sized by the scale
            } else {
                Log::Warning("CONTENT: places/" + set.place + ".json: unknown piece kind " + p.kind);
                break;
            }
            GameObject* o = w.CreateObject(p.kind, &root->transform());
            o->transform().localPosition = at;
            if (propScale) o->transform().localScale = p.scale;
            auto* r = o->AddComponent<MeshRenderer>();
            r->mesh = std::move(mesh);
            r->material.rim = 0.05f;
            r->material.unlit = p.kind == "stars" || p.kind == "sun" || p.kind == "glow" || p.kind == "lights";
            const float half = p.scale.x / 2 - kSeam;
            if (!propScale && SolidBoxKind(p.kind) && colour.a >= 1.0f && half > 0 && at.y <= groundCover &&
                at.z + p.scale.z / 2 < kSkyZ)
                covers.push_back({at.x - half, at.x + half, at.y + PieceHeight(p, seed) - kSeam});
        }
    }
    {
        std::vector<std::pair<float, glm::vec4>> rows;
        const float span = 9.0f;  // the horizon to the top colour
        for (size_t i = 0; i < set.sky.size(); ++i)
            rows.emplace_back(set.sky.size() == 1 ? 0.0f : span * static_cast<float>(i) / static_cast<float>(set.sky.size() - 1), set.sky[i]);
        rows.emplace_back(40.0f, set.sky.back());
        // Below the first row the colour is the horizon's all the way down.
        auto from = [&](float y) {
            std::vector<std::pair<float, glm::vec4>> out;
            if (y < rows.front().first) {
                out.emplace_back(y, horizon);
                out.insert(out.end(), rows.begin(), rows.end());
                return out;
            }
            for (size_t i = 0; i + 1 < rows.size(); ++i) {
                const auto& [y0, c0] = rows[i];
                const auto& [y1, c1] = rows[i + 1];
                if (y >= y1) continue;
                out.emplace_back(y, y <= y0 ? c0 : glm::mix(c0, c1, (y - y0) / (y1 - y0)));
                out.insert(out.end(), rows.begin() + static_cast<std::ptrdiff_t>(i) + 1, rows.end());
                break;
            }
            return out;
        };
        const float floorY = std::max(kHiddenBelow, groundCover - kSeam);
        std::vector<float> cuts = {-kHalfWidth, kHalfWidth};
        for (const Cover& c : covers)
            for (float x : {c.x0, c.x1})
                if (x > -kHalfWidth && x < kHalfWidth) cuts.push_back(x);
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        MeshBuilder mb;
        size_t i = 0;
        while (i + 1 < cuts.size()) {
            auto startAt = [&](size_t k) {
                const float mid = (cuts[k] + cuts[k + 1]) / 2;
                float y = floorY;
                for (const Cover& c : covers)
                    if (mid > c.x0 && mid < c.x1) y = std::max(y, c.top);
                return y;
            };
            const float y = startAt(i);
            size_t j = i + 1;
            while (j + 1 < cuts.size() && startAt(j) == y) ++j;
            std::vector<std::pair<float, glm::vec4>> column = from(y);
            if (column.size() >= 2) GradientWall(mb, cuts[i], cuts[j], column, kSkyZ);
            i = j;
        }
        skyRenderer->mesh = mb.Finish();
    }
    return root;
}

bool BuildStageSet(Transform& parent, const std::string& place) {
    std::optional<StageSet> set = LoadStageSet(place);
    // The faults have been logged by then, and nothing has been created under the parent.
    if (!set) return false;
    BuildStageSet(parent, *set);
    return true;
}

}  // namespace kemora
