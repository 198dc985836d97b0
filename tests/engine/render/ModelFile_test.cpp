// The model loader on the project's own .glb (tools/models/make_test_rig.py) and on broken
// copies of it: what the file holds comes out as authored, and every broken file gives one line
// saying what is wrong and no model.
#include "engine/render/ModelFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>

namespace kemora {
namespace {

using json = nlohmann::json;

// Runs .glb bytes through the loader and compares the model, warnings or error that come back with
// what the bytes hold. Glb is the editing tool: Split takes a good file apart, a test changes the
// JSON or the binary data, and Join rebuilds the container with matching lengths, so the loader
// meets the intended defect and not a framing error. ReadFixture returns an empty vector if the
// file can't be opened, while Split needs a complete file. Tests that change a model work on their
// own copy, so none affects another.
std::vector<std::uint8_t> ReadFixture() {
    std::ifstream in(std::string(KEMORA_TEST_DIR) + "/fixtures/models/test_rig.glb", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A .glb split into its document and binary chunk, and put back together.
struct Glb {
    json doc;
    // Holds the chunk as stored, padding included. The byte offsets in `doc` count from its start,
    // so edits may overwrite bytes but must not shift them.
    std::vector<std::uint8_t> bin;

    // Expects the JSON chunk first and the binary chunk second, with no checks of its own. The
    // file header takes 12 bytes and each chunk header 8, so the JSON starts at 20. With 100 bytes
    // of JSON, the binary length is read at 120 and its data starts at 128.
    static Glb Split(const std::vector<std::uint8_t>& b) {
        auto u32 = [&](size_t at) {
            std::uint32_t v;
            // Copied because the offset need not be aligned for a 32-bit read. The value is taken
            // in the machine's byte order, which matches the file on a little-endian machine.
            std::memcpy(&v, b.data() + at, 4);
            return v;
        };
        Glb g;
        std::uint32_t jl = u32(12);
        g.doc = json::parse(b.begin() + 20, b.begin() + 20 + jl);
        std::uint32_t bl = u32(20 + jl);
        g.bin.assign(b.begin() + 28 + jl, b.begin() + 28 + jl + bl);
        return g;
    }
    // Chunks must fill whole groups of four bytes, so 101 bytes of JSON become 104. JSON is padded
    // with spaces, which a parser skips, and the binary data with zeros.
    std::vector<std::uint8_t> Join() const {
        std::string text = doc.dump();
        while (text.size() % 4) text += ' ';
        // Padded as a copy, which leaves `bin` as the test set it.
        std::vector<std::uint8_t> data = bin;
        while (data.size() % 4) data.push_back(0);
        std::vector<std::uint8_t> out;
        // Writes the low byte first, as the format requires, whatever the machine's own order.
        auto put = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        put(0x46546C67u);
        put(2);
        // The total covers the file header, both chunk headers and both padded chunks: 104 bytes
        // of JSON and 40 of data give 12 + 8 + 104 + 8 + 40 = 172. Padding therefore has to be
        // finished before this line.
        put(static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + data.size()));
        put(static_cast<std::uint32_t>(text.size()));
        put(0x4E4F534Au);
        out.insert(out.end(), text.begin(), text.end());
        put(static_cast<std::uint32_t>(data.size()));
        put(0x004E4942u);
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

// The cast as shipped keeps its vertex colours and skin weights as normalised bytes: read as
// paint colours in 0..1 (An Nhiên's black hair and her skin both there) and weights that sum to
// one on bones the rig has.
TEST(ModelFile, TheCastsByteColoursAndWeightsReadAsAuthored) {
    std::ifstream in(std::string(KEMORA_CONTENT_DIR) + "/models/AnNhien.glb", std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(bytes.empty());
    // The raw document is inspected first to prove that the file really stores bytes. If it held
    // floats, the checks on the loaded model would pass without testing any conversion.
    const Glb g = Glb::Split(bytes);
    int byteAttributes = 0;
    for (const auto& mesh : g.doc["meshes"])
        for (const auto& prim : mesh["primitives"])
            for (const char* name : {"COLOR_0", "WEIGHTS_0"})
                if (prim["attributes"].contains(name)) {
                    // An attribute's value is the number of the accessor that describes its data.
                    const auto& acc = g.doc["accessors"][prim["attributes"][name].get<size_t>()];
                    EXPECT_EQ(acc["componentType"], 5121) << name;  // unsigned byte
                    EXPECT_EQ(acc.value("normalized", false), true) << name;
                    ++byteAttributes;
                }
    // Keeps the loops above from passing just because they found no such attributes.
    EXPECT_GT(byteAttributes, 2);

    ModelLoad load = LoadModelBytes(bytes, "AnNhien.glb");
    ASSERT_TRUE(load.model) << load.error;
    ASSERT_FALSE(load.model->skins.empty());
    bool dark = false, light = false;
    size_t skinnedVertices = 0;
    for (const ModelMesh& mesh : load.model->meshes)
        for (const ModelPart& part : mesh.parts) {
            for (const glm::vec4& c : part.mesh.colors) {
                // Bytes left unscaled would fail here: a stored 255 has to arrive as 1.0.
                for (int k = 0; k < 4; ++k) ASSERT_TRUE(c[k] >= 0.0f && c[k] <= 1.0f) << mesh.name;
                // Dark needs all three channels low, while light asks for high red and fairly high
                // green. Finding both shows that the colours were neither flattened to one value
                // nor lost.
                dark = dark || (c.r < 0.15f && c.g < 0.15f && c.b < 0.15f);
                light = light || (c.r > 0.8f && c.g > 0.6f);
            }
            for (size_t i = 0; i < part.mesh.boneWeights.size(); ++i) {
                const glm::vec4& w = part.mesh.boneWeights[i];
                // Normalised bytes such as 128, 64, 63 and 0 add up to 255, which comes out as one
                // after division.
                ASSERT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-5f) << mesh.name << " vertex " << i;
                for (int k = 0; k < 4; ++k)
                    ASSERT_LT(size_t(part.mesh.boneIndices[i][k]), load.model->skins.at(0).joints.size()) << mesh.name;
                ++skinnedVertices;
            }
        }
    EXPECT_TRUE(dark) << "no black hair";
    EXPECT_TRUE(light) << "no skin";
    // The checks on weights are skipped for parts that have none, so this makes sure that enough
    // vertices went through them.
    EXPECT_GT(skinnedVertices, 1000u);
}

TEST(ModelFile, TheProjectsRigLoadsAsAuthored) {
    ModelLoad load = LoadModelBytes(ReadFixture(), "test_rig.glb");
    ASSERT_TRUE(load.model) << load.error;
    EXPECT_TRUE(load.warnings.empty());
    const ModelFile& m = *load.model;

    // The chain, parents above children, at the rest heights the script gave (y up).
    int hips = m.FindNode("Hips"), spine = m.FindNode("Spine"), head = m.FindNode("Head");
    // A missing name gives a negative number, so these asserts must come before the casts to
    // size_t used for indexing.
    ASSERT_GE(hips, 0);
    ASSERT_GE(spine, 0);
    ASSERT_GE(head, 0);
    EXPECT_EQ(m.nodes[static_cast<size_t>(head)].parent, spine);
    EXPECT_EQ(m.nodes[static_cast<size_t>(spine)].parent, hips);
    // Column 3 of a glm matrix is its translation, so this is the head's height with its parents'
    // transforms applied.
    EXPECT_NEAR(m.NodeWorld(head)[3].y, 1.0f, 1e-5f);

    ASSERT_EQ(m.skins.size(), 1u);
    EXPECT_EQ(m.skins[0].joints.size(), 3u);
    // Each inverse bind matrix takes its joint's rest place back to the origin.
    for (size_t j = 0; j < m.skins[0].joints.size(); ++j) {
        // The joint's world position has w = 1, so the matrix's translation takes part in the
        // product. A head at height 1 must come out at height 0.
        glm::vec4 at = m.skins[0].inverseBind[j] * m.NodeWorld(m.skins[0].joints[j])[3];
        EXPECT_NEAR(glm::length(glm::vec3(at)), 0.0f, 1e-4f) << "joint " << j;
    }

    ASSERT_EQ(m.meshes.size(), 1u);
    ASSERT_EQ(m.meshes[0].parts.size(), 1u);
    const ModelPart& part = m.meshes[0].parts[0];
    ASSERT_TRUE(part.skinned);
    const MeshData& md = part.mesh;
    ASSERT_EQ(md.boneWeights.size(), md.positions.size());
    // Smooth weights: every vertex's weights sum to one, and the middle of the column is shared
    // between bones (automatic weights, not one bone per vertex).
    size_t blended = 0;
    for (size_t i = 0; i < md.positions.size(); ++i) {
        const glm::vec4& w = md.boneWeights[i];
        EXPECT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-5f);
        // Counts a vertex as shared when no single bone has 95% of it: weights of 0.6 and 0.4
        // count, a lone 1.0 does not. More than a quarter of the vertices must be shared.
        if (std::max({w.x, w.y, w.z, w.w}) < 0.95f) ++blended;
        // The skin has three joints, so valid indices are 0 to 2. All four slots are checked, even
        // those with zero weight.
        for (int c = 0; c < 4; ++c) EXPECT_LT(md.boneIndices[i][c], 3);
    }
    EXPECT_GT(blended, md.positions.size() / 4);
    // Stops at the first bad index, since one is enough to make the mesh unusable for drawing.
    for (std::uint32_t ix : md.indices) ASSERT_LT(ix, md.positions.size());
    EXPECT_EQ(md.indices.size() % 3, 0u);
    ASSERT_EQ(md.uvs.size(), md.positions.size());

    // The material and its embedded picture.
    ASSERT_EQ(part.material, 0);
    ASSERT_EQ(m.materials[0].image, 0);
    EXPECT_EQ(m.images[0].mimeType, "image/png");
    EXPECT_FALSE(m.images[0].bytes.empty());
}

TEST(ModelFile, MorphTargetMovesOnlyTheTopRingByItsWeight) {
    ModelLoad load = LoadModelBytes(ReadFixture(), "test_rig.glb");
    ASSERT_TRUE(load.model) << load.error;
    const ModelPart& part = load.model->meshes[0].parts[0];
    ASSERT_EQ(part.morphs.size(), 1u);
    EXPECT_EQ(part.morphs[0].name, "Blink");
    // The target's default weight is zero, so the model at rest shows the base shape.
    EXPECT_EQ(load.model->meshes[0].weights, std::vector<float>{0.0f});
    MeshData half;
    const float w[] = {0.5f};
    // The result goes into `half` and the part keeps its base positions, which is what lets the
    // loop below subtract one from the other.
    ApplyMorphs(part, w, half);
    size_t moved = 0;
    for (size_t i = 0; i < half.positions.size(); ++i) {
        glm::vec3 d = half.positions[i] - part.mesh.positions[i];
        // The cut sits a little below the top ring to leave room for rounding. At weight 0.5 those
        // vertices move 0.05 in x, so the whole target is a shift of 0.1.
        if (part.mesh.positions[i].y > 1.49f) {
            EXPECT_NEAR(d.x, 0.05f, 1e-5f) << "vertex " << i;
            ++moved;
        } else {
            EXPECT_NEAR(glm::length(d), 0.0f, 1e-6f) << "vertex " << i;
        }
    }
    // Without this, a mesh with no vertex above the cut would pass with nothing moved.
    EXPECT_GT(moved, 0u);
}

TEST(ModelFile, ClipKeysKeepTheirTimesAndTurnTheHead) {
    ModelLoad load = LoadModelBytes(ReadFixture(), "test_rig.glb");
    ASSERT_TRUE(load.model) << load.error;
    const ModelClip* nod = load.model->FindClip("Nod");
    ASSERT_NE(nod, nullptr);
    EXPECT_NEAR(nod->length, 1.0f, 1e-5f);
    ASSERT_EQ(nod->channels.size(), 1u);
    const ModelChannel& ch = nod->channels[0];
    EXPECT_EQ(ch.node, load.model->FindNode("Head"));
    EXPECT_EQ(ch.path, ModelChannelPath::Rotation);
    ASSERT_EQ(ch.times.size(), 3u);
    EXPECT_NEAR(ch.times[1], 0.5f, 1e-5f);
    // 30 degrees at the middle key, none at either end, somewhere between in between.
    auto angle = [&](float t) {
        glm::vec4 q = ch.Sample(t);
        // A rotation's w is the cosine of half its angle: 30 degrees gives about 0.966, acos gives
        // 15, and doubling gives 30. The absolute value treats q and -q as the same turn, and the
        // cap at 1 keeps rounding from making acos return NaN.
        return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(q.w))));
    };
    EXPECT_NEAR(angle(0.0f), 0.0f, 0.05f);
    EXPECT_NEAR(angle(0.5f), 30.0f, 0.05f);
    EXPECT_NEAR(angle(1.0f), 0.0f, 0.05f);
    EXPECT_NEAR(angle(2.0f), 0.0f, 0.05f);  // held after the end
    float quarter = angle(0.25f);
    // The bounds are wide on purpose: they require a pose between the two keys without fixing the
    // exact curve.
    EXPECT_GT(quarter, 2.0f);
    EXPECT_LT(quarter, 28.0f);
}

// Broken copies of the rig: each is refused with one line naming what is wrong.
TEST(ModelFile, BrokenFilesAreRefusedWithALineSayingWhy) {
    const std::vector<std::uint8_t> good = ReadFixture();
    ASSERT_FALSE(good.empty());
    // Parsed once; each edited case changes its own copy, so the defects don't add up.
    const Glb base = Glb::Split(good);
    // Accessor numbers from the file, found by what they hold.
    const json& prim = base.doc["meshes"][0]["primitives"][0];
    const int positions = prim["attributes"]["POSITION"], joints = prim["attributes"]["JOINTS_0"];
    const int indices = prim["indices"];

    struct Case {
        const char* name;
        std::function<std::vector<std::uint8_t>()> make;
        const char* says;
    };
    auto edited = [&](std::function<void(Glb&)> edit) {
        // Captures by value, because the returned function runs after `edited` has returned and
        // its parameter `edit` is gone.
        return [=] {
            Glb g = base;
            edit(g);
            return g.Join();
        };
    };
    const Case cases[] = {
        {"empty", [] { return std::vector<std::uint8_t>{}; }, "not a binary glTF"},
        {"truncated", [&] { return std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2); }, "truncated"},
        {"text instead of a model", [] { return std::vector<std::uint8_t>(std::begin("{\"asset\":1}"), std::end("{\"asset\":1}")); },
         "not a binary glTF"},
        {"count beyond the buffer", edited([&](Glb& g) { g.doc["accessors"][positions]["count"] = 100000; }),
         "bytes, its buffer view holds"},
        {"buffer view beyond the buffer",
         edited([&](Glb& g) { g.doc["bufferViews"][0]["byteLength"] = 10000000; }), "outside the buffer"},
        {"an image's view beyond the buffer", edited([&](Glb& g) {
             // The view is looked up through the image, so the error must name the image that uses
             // it and not merely a view number.
             g.doc["bufferViews"][g.doc["images"][0]["bufferView"].get<int>()]["byteLength"] = 50000000;
         }),
         "image 0 'Skin': its buffer view lies outside the buffer"},
        {"bone index out of range", edited([&](Glb& g) {
             // Every vertex's first joint byte set to 7 (the skin has three joints).
             const json& a = g.doc["accessors"][joints];
             const json& bv = g.doc["bufferViews"][a["bufferView"].get<int>()];
             // Both offsets may be left out of the JSON, in which case they are zero; the data
             // starts at their sum.
             size_t off = bv.value("byteOffset", 0u) + a.value("byteOffset", 0u);
             // Without a stride the entries are packed, four one-byte joints each, so vertex 2
             // starts 8 bytes in.
             size_t stride = bv.value("byteStride", 4u);
             for (size_t i = 0; i < a["count"].get<size_t>(); ++i) g.bin[off + i * stride] = 7;
         }),
         "bone index 7 is out of range"},
        {"index past the vertices", edited([&](Glb& g) {
             const json& a = g.doc["accessors"][indices];
             const json& bv = g.doc["bufferViews"][a["bufferView"].get<int>()];
             size_t off = bv.value("byteOffset", 0u) + a.value("byteOffset", 0u);
             // Both bytes of the first 16-bit index are set, giving 65535. The accessor and its
             // view stay valid, so just the value itself can be refused.
             g.bin[off] = 0xFF;
             g.bin[off + 1] = 0xFF;
         }),
         "names vertex 65535"},
        {"wrong kind of values", edited([&](Glb& g) { g.doc["accessors"][positions]["type"] = "VEC2"; }),
         "needs 3"},
        {"a node that is its own parent", edited([&](Glb& g) { g.doc["nodes"][0]["children"] = json::array({0}); }),
         "more than one parent"},
        {"a buffer in another file", edited([&](Glb& g) { g.doc["buffers"][0]["uri"] = "../../etc/passwd"; }),
         "buffer 0 names another file"},
        {"keys out of order", edited([&](Glb& g) {
             // A sampler's input accessor holds the key times. Overwriting the first with 5.0 puts
             // it after the second key at 0.5, so the times no longer rise.
             const json& s = g.doc["animations"][0]["samplers"][0];
             const json& a = g.doc["accessors"][s["input"].get<int>()];
             const json& bv = g.doc["bufferViews"][a["bufferView"].get<int>()];
             size_t off = bv.value("byteOffset", 0u) + a.value("byteOffset", 0u);
             float late = 5.0f;
             std::memcpy(&g.bin[off], &late, 4);
         }),
         "rising, finite time"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = c.make();
        ModelLoad load = LoadModelBytes(bytes, "broken.glb");
        EXPECT_FALSE(load.model) << c.name;
        EXPECT_EQ(load.error.find('\n'), std::string::npos) << c.name << ": " << load.error;
        // rfind with position 0 matches only at the start, so the line must begin with the name
        // given to the loader.
        EXPECT_EQ(load.error.rfind("broken.glb: ", 0), 0u) << c.name << ": " << load.error;
        EXPECT_NE(load.error.find(c.says), std::string::npos) << c.name << ": " << load.error;
    }
}

TEST(ModelFile, AnImageThatIsNotAPictureLeavesTheMaterialItsColour) {
    Glb g = Glb::Split(ReadFixture());
    // These references point into g.doc and stay valid because the loop below writes to g.bin
    // alone.
    const json& im = g.doc["images"][0];
    const json& bv = g.doc["bufferViews"][im["bufferView"].get<int>()];
    size_t off = bv.value("byteOffset", 0u);
    // The length is unchanged, so the view still fits its buffer and only the content is wrong.
    // That is why this loads with a warning, while a view that runs past the buffer is refused.
    for (size_t i = 0; i < bv["byteLength"].get<size_t>(); ++i) g.bin[off + i] = 'x';
    ModelLoad load = LoadModelBytes(g.Join(), "odd.glb");
    ASSERT_TRUE(load.model) << load.error;
    ASSERT_EQ(load.warnings.size(), 1u);
    EXPECT_NE(load.warnings[0].find("odd.glb: image 0 'Skin' is not a PNG or JPEG"), std::string::npos) << load.warnings[0];
    // -1 means the material has no image.
    EXPECT_EQ(load.model->materials[0].image, -1);
}

TEST(ModelFile, FilesAreReadOnlyWhenRegularAndNamedInTheLine) {
    ModelLoad dir = LoadModelFile(std::string(KEMORA_TEST_DIR) + "/fixtures/models");
    EXPECT_FALSE(dir.model);
    EXPECT_NE(dir.error.find("fixtures/models"), std::string::npos) << dir.error;
    ModelLoad missing = LoadModelFile("/nonexistent/model.glb");
    EXPECT_FALSE(missing.model);
    EXPECT_NE(missing.error.find("/nonexistent/model.glb"), std::string::npos);
    // A regular file from the directory refused above loads, so that refusal was about the kind of
    // path and not its location.
    ModelLoad good = LoadModelFile(std::string(KEMORA_TEST_DIR) + "/fixtures/models/test_rig.glb");
    EXPECT_TRUE(good.model) << good.error;
}

}  // namespace
}  // namespace kemora
