// Model files: any bytes give a model whose every index and count is in range, or one line.
#include <algorithm>
#include <span>

#include "engine/render/ModelFile.h"
#include "tools/fuzz/FuzzCommon.h"

// Loads the bytes as a model, checks its references and array sizes, then runs node transforms,
// morphing and clip sampling on it. Their results are dropped: those calls are there to crash on
// data the checks let through.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kemora;
    (void)fuzz::Text(data, 0);  // quiet log
    ModelLoad load = LoadModelBytes(std::span<const std::uint8_t>(data, size), "x.glb");
    if (!load.model) {
        fuzz::Require(!load.error.empty() && load.error.find('\n') == std::string::npos);
        return 0;
    }
    const ModelFile& m = *load.model;
    for (const ModelNode& n : m.nodes) {
        // -1 is allowed beside real indices; without the cast it would turn into a huge unsigned
        // number and fail the comparison.
        fuzz::Require(n.parent >= -1 && n.parent < static_cast<int>(m.nodes.size()));
        fuzz::Require(n.mesh >= -1 && n.mesh < static_cast<int>(m.meshes.size()));
        (void)m.NodeWorld(static_cast<int>(&n - m.nodes.data()));
    }
    for (const ModelMesh& mesh : m.meshes)
        for (const ModelPart& p : mesh.parts) {
            // Indices are unsigned, so only the top needs a check: with 3 positions, 2 passes and
            // 3 aborts.
            for (std::uint32_t ix : p.mesh.indices) fuzz::Require(ix < p.mesh.positions.size());
            fuzz::Require(p.mesh.normals.size() == p.mesh.positions.size());
            for (const ModelMorph& mo : p.morphs) fuzz::Require(mo.positions.size() == p.mesh.positions.size());
            MeshData morphed;
            std::vector<float> w(p.morphs.size(), 0.5f);
            ApplyMorphs(p, w, morphed);
        }
    for (const ModelClip& c : m.clips)
        for (const ModelChannel& ch : c.channels) {
            fuzz::Require(ch.node >= 0 && ch.node < static_cast<int>(m.nodes.size()));
            // Samples before, inside and past the clip: a length of 2 gives -1, 0, 1, 2 and 3.
            for (float t : {-1.0f, 0.0f, c.length * 0.5f, c.length, c.length + 1.0f}) (void)ch.Sample(t, ch.weightsPerKey - 1);
        }
    return 0;
}
