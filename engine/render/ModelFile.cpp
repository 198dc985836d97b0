// glTF 2.0 binary models, read with tinygltf (its JSON and GLB container reading) and checked
// here byte range by byte range before any value is read: tinygltf parses the document but
// leaves accessor bounds, index ranges and counts to the caller.
#include "engine/render/ModelFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>  // tinygltf's writer, compiled in though unused
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/ContentFile.h"

// tinygltf is compiled here, once, without its file system access (a .glb is read whole by
// the caller and must be self-contained: no buffer or image may name another file) and
// without its image decoders (images go to the engine's own codec).
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_FS
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_INCLUDE_JSON
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <tiny_gltf.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace kemora {
namespace {

namespace tg = tinygltf;
using json = nlohmann::json;

// The reading of one file: the first fault ends it (the message names where it is).
class Reader {
public:
    // Both references are kept, not copied, so the parsed model and the result must outlive the
    // reader. The result is used here for warnings alone; nodes, meshes and the rest go into the
    // ModelFile passed to Read.
    Reader(const tg::Model& m, ModelLoad& out) : m_(m), out_(out) {}

    // The order matters, because each step leans on what earlier ones have checked: skins and
    // clips look up nodes, materials look up images, and CheckSkinnedUse needs nodes, skins and
    // meshes together. The && chain stops at the first step that fails, so on false the ModelFile
    // is left half filled and must not be used.
    bool Read(ModelFile& f) {
        return ReadNodes(f) && ReadSkins(f) && ReadImages(f) && ReadMaterials(f) && ReadMeshes(f) &&
               CheckSkinnedUse(f) && ReadClips(f);
    }
    // Has a meaning once Read has returned false. The text names the place inside the document;
    // LoadModelBytes puts the file's name in front.
    const std::string& error() const { return error_; }

private:
    const tg::Model& m_;
    ModelLoad& out_;
    std::string error_;

    // Returns false so that a check can record its message and leave in one statement. A later
    // call does not overwrite the first message, so the fault nearest the cause is the one
    // reported.
    bool Fail(std::string what) {
        if (error_.empty()) error_ = std::move(what);
        return false;
    }

    // A checked view of an accessor's elements.
    struct View {
        // Points into a buffer owned by the tinygltf model, so a view is valid while that model
        // lives. It stays null when count is 0, and then no element may be read.
        const std::uint8_t* data = nullptr;
        size_t count = 0;
        size_t stride = 0;
        int componentType = 0;
        int components = 0;
        bool normalized = false;

        // Reads one value as a float, whatever its stored type. Neither i nor c is checked here;
        // Access has proved that count elements of this layout fit the buffer. With a stride of 12
        // and float components, element 2's component 1 starts at byte 2 * 12 + 1 * 4 = 28.
        float Component(size_t i, int c) const {
            const std::uint8_t* p = data + i * stride + static_cast<size_t>(c) * ComponentSize(componentType);
            switch (componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                    // The value is copied out byte by byte because the buffer gives no promise of
                    // alignment; reading through a cast pointer would be undefined behaviour.
                    float v;
                    std::memcpy(&v, p, 4);
                    return v;
                }
                // A normalized byte maps 0..255 to 0..1, so 51 reads as 0.2. Without the flag the
                // same byte reads as 51.
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? *p / 255.0f : *p;
                case TINYGLTF_COMPONENT_TYPE_BYTE: {
                    auto v = static_cast<float>(static_cast<std::int8_t>(*p));
                    // The signed range has one more negative step than positive ones: -128 / 127
                    // is about -1.008, so the result is held at -1. The 16-bit case below does the
                    // same for -32768.
                    return normalized ? std::max(v / 127.0f, -1.0f) : v;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    std::uint16_t v;
                    std::memcpy(&v, p, 2);
                    return normalized ? v / 65535.0f : v;
                }
                case TINYGLTF_COMPONENT_TYPE_SHORT: {
                    std::int16_t v;
                    std::memcpy(&v, p, 2);
                    return normalized ? std::max(static_cast<float>(v) / 32767.0f, -1.0f) : static_cast<float>(v);
                }
                // Unsigned 32-bit values end up here as well and read as 0. They have to go
                // through Index, which is how ReadPart reads triangle indices.
                default: return 0.0f;
            }
        }
        // The integer counterpart of Component, for vertex and joint indices. It keeps the exact
        // value, where a float would lose whole numbers above 2^24, and it ignores the normalized
        // flag. Signed and float types read as 0, so the caller's list of allowed types has to
        // exclude them.
        std::uint32_t Index(size_t i, int c = 0) const {
            const std::uint8_t* p = data + i * stride + static_cast<size_t>(c) * ComponentSize(componentType);
            switch (componentType) {
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return *p;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    std::uint16_t v;
                    std::memcpy(&v, p, 2);
                    return v;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                    std::uint32_t v;
                    std::memcpy(&v, p, 4);
                    return v;
                }
                default: return 0;
            }
        }
    };

    // Bytes per component, with 0 for a type this reader does not know. Access compares the type
    // with the caller's list before it uses the size, so an unknown type is refused there and does
    // not become an element of 0 bytes.
    static size_t ComponentSize(int type) {
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_BYTE:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
            case TINYGLTF_COMPONENT_TYPE_SHORT:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
            default: return 0;
        }
    }
    // Values per element. MAT2 and MAT3 fall to 0, which matches no caller's request, so Access
    // refuses them.
    static int Components(int type) {
        switch (type) {
            case TINYGLTF_TYPE_SCALAR: return 1;
            case TINYGLTF_TYPE_VEC2: return 2;
            case TINYGLTF_TYPE_VEC3: return 3;
            case TINYGLTF_TYPE_VEC4: return 4;
            case TINYGLTF_TYPE_MAT4: return 16;
            default: return 0;
        }
    }

    // The accessor `index` as `what`, of `components` values of one of `types` each, or a fault.
    std::optional<View> Access(int index, const std::string& what, int components, std::initializer_list<int> types,
                               size_t maxCount) {
        // The checks run from the outside in: accessor, layout, buffer view, buffer, then the byte
        // range. Each one makes the next lookup valid, so they cannot be reordered freely. An
        // index of -1, which ReadPart's lookup gives for a missing attribute, is refused here with
        // a message.
        if (index < 0 || static_cast<size_t>(index) >= m_.accessors.size())
            return Fail(what + ": accessor " + std::to_string(index) + " does not exist"), std::nullopt;
        // This reference and the ones to the view and buffer below stay valid throughout, since
        // the model is const here.
        const tg::Accessor& a = m_.accessors[static_cast<size_t>(index)];
        std::string place = what + " (accessor " + std::to_string(index) + ")";
        // A sparse accessor stores replacements for some elements elsewhere. Reading the plain
        // data alone would give wrong values without any sign of it, so the file is refused.
        if (a.sparse.isSparse) return Fail(place + ": sparse accessors are not supported"), std::nullopt;
        if (Components(a.type) != components)
            return Fail(place + ": holds " + std::to_string(Components(a.type)) + " values an element, needs " +
                        std::to_string(components)),
                   std::nullopt;
        if (std::find(types.begin(), types.end(), a.componentType) == types.end())
            return Fail(place + ": component type " + std::to_string(a.componentType) + " is not allowed here"),
                   std::nullopt;
        // This has to come before the size arithmetic below, which counts on a bounded number of
        // elements.
        if (a.count > maxCount)
            return Fail(place + ": " + std::to_string(a.count) + " elements, at most " + std::to_string(maxCount)),
                   std::nullopt;
        View v;
        v.count = a.count;
        v.componentType = a.componentType;
        v.components = components;
        v.normalized = a.normalized;
        // An empty accessor needs no bytes, so its buffer view is not looked at. Callers that need
        // at least one element check the count themselves, as ReadPart does for vertices and
        // ReadClips for keys.
        if (a.count == 0) return v;
        if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= m_.bufferViews.size())
            return Fail(place + ": has no buffer view"), std::nullopt;
        const tg::BufferView& bv = m_.bufferViews[static_cast<size_t>(a.bufferView)];
        if (bv.buffer < 0 || static_cast<size_t>(bv.buffer) >= m_.buffers.size())
            return Fail(place + ": its buffer view names no buffer"), std::nullopt;
        const std::vector<unsigned char>& buf = m_.buffers[static_cast<size_t>(bv.buffer)].data;
        // Bytes one element really occupies, for example 4 * 3 = 12 for a float vec3.
        size_t element = ComponentSize(a.componentType) * static_cast<size_t>(components);
        // A byteStride of 0 means tightly packed, so the elements follow each other at their own
        // size. A larger stride leaves room for other attributes interleaved between them.
        size_t stride = bv.byteStride ? bv.byteStride : element;
        // Every size below is bounded (counts by maxCount, offsets by the buffer), so no sum wraps.
        if (stride < element || stride > 252)
            return Fail(place + ": stride " + std::to_string(stride) + " does not fit its elements"), std::nullopt;
        // The length is compared with what is left after the offset. Adding offset and length
        // first could wrap around for huge values and let a bad range through.
        if (bv.byteOffset > buf.size() || bv.byteLength > buf.size() - bv.byteOffset)
            return Fail(place + ": its buffer view lies outside the buffer"), std::nullopt;
        if (a.byteOffset > bv.byteLength)
            return Fail(place + ": starts outside its buffer view"), std::nullopt;
        // The last element needs just its own bytes, not a whole stride. Ten 12-byte elements at a
        // stride of 16 need 16 * 9 + 12 = 156 bytes, so an interleaved view that ends right after
        // its last element is accepted. The count is at least 1 here, so the subtraction does not
        // wrap.
        size_t need = stride * (a.count - 1) + element;
        if (need > bv.byteLength - a.byteOffset)
            return Fail(place + ": " + std::to_string(a.count) + " elements need " + std::to_string(need) +
                        " bytes, its buffer view holds " + std::to_string(bv.byteLength - a.byteOffset)),
                   std::nullopt;
        // The accessor's offset counts from the start of its buffer view, and the view's from the
        // start of the buffer, so both are added.
        v.data = buf.data() + bv.byteOffset + a.byteOffset;
        v.stride = stride;
        return v;
    }

    // These lists tell Access which component types a caller can read. They must match the reading
    // method used afterwards: Component for this list and the next, Index for kUnsigned.
    static constexpr std::initializer_list<int> kFloat = {TINYGLTF_COMPONENT_TYPE_FLOAT};
    static constexpr std::initializer_list<int> kFloatOrNormalized = {
        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
        TINYGLTF_COMPONENT_TYPE_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT};
    static constexpr std::initializer_list<int> kUnsigned = {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                                             TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                                             TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT};

    // One NaN or infinity in a position or a key would spread through every sum it takes part in,
    // so values are tested before they are copied. Integer types pass by nature, and an empty view
    // passes as well.
    bool Finite(const View& v, const std::string& what) {
        for (size_t i = 0; i < v.count; ++i)
            for (int c = 0; c < v.components; ++c)
                if (!std::isfinite(v.Component(i, c)))
                    return Fail(what + ": element " + std::to_string(i) + " is not a finite number");
        return true;
    }

    // Copies each node's own transform and its mesh and skin numbers, then links parents in a
    // second pass. Node numbers stay those of the document, since skins, clips and children refer
    // to nodes by number.
    bool ReadNodes(ModelFile& f) {
        if (m_.nodes.size() > static_cast<size_t>(kMaxModelNodes))
            return Fail(std::to_string(m_.nodes.size()) + " nodes, at most " + std::to_string(kMaxModelNodes));
        f.nodes.resize(m_.nodes.size());
        for (size_t i = 0; i < m_.nodes.size(); ++i) {
            const tg::Node& n = m_.nodes[i];
            ModelNode& o = f.nodes[i];
            std::string place = "node " + std::to_string(i) + " '" + n.name + "'";
            o.name = n.name;
            // A node gives its transform either as a matrix or as separate parts. The matrix is
            // taken apart here, because ModelNode stores translation, rotation and scale and clips
            // animate those separately.
            if (n.matrix.size() == 16) {
                glm::mat4 mat;
                // The 16 numbers are stored column by column, the way glm indexes a matrix: number
                // 13 goes to column 3, row 1, which is the y of the translation.
                for (int c = 0; c < 16; ++c) mat[c / 4][c % 4] = static_cast<float>(n.matrix[static_cast<size_t>(c)]);
                glm::vec3 skew;
                glm::vec4 persp;
                if (!glm::decompose(mat, o.scale, o.rotation, o.translation, skew, persp))
                    return Fail(place + ": its matrix is not a translation, rotation and scale");
            } else {
                // tinygltf leaves an array empty when the document does not give it, and then the
                // node keeps ModelNode's own default for that part.
                if (n.translation.size() == 3)
                    o.translation = {n.translation[0], n.translation[1], n.translation[2]};
                // The document stores x, y, z, w while glm's constructor takes w first, hence
                // number 3 in front. Normalizing removes small rounding errors from export, which
                // would otherwise add a scale to the rotation matrix.
                if (n.rotation.size() == 4)
                    o.rotation = glm::normalize(glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                                          static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
                if (n.scale.size() == 3) o.scale = {n.scale[0], n.scale[1], n.scale[2]};
            }
            for (int c = 0; c < 3; ++c)
                if (!std::isfinite(o.translation[c]) || !std::isfinite(o.scale[c]))
                    return Fail(place + ": its transform is not finite");
            // Two of the four components are enough after normalizing: dividing by a length that
            // is not finite spoils w and x too, whichever component was bad.
            if (!std::isfinite(o.rotation.w) || !std::isfinite(o.rotation.x)) return Fail(place + ": its rotation is not finite");
            // -1 means the node has no mesh or no skin. With any other number checked here,
            // CheckSkinnedUse and ReadClips can index meshes and skins by it directly.
            if (n.mesh >= 0 && static_cast<size_t>(n.mesh) >= m_.meshes.size()) return Fail(place + ": names no mesh");
            if (n.skin >= 0 && static_cast<size_t>(n.skin) >= m_.skins.size()) return Fail(place + ": names no skin");
            o.mesh = n.mesh;
            o.skin = n.skin;
        }
        // A separate pass, because a child may come later in the list than its parent and the
        // first pass would still be filling it in.
        for (size_t i = 0; i < m_.nodes.size(); ++i)
            for (int child : m_.nodes[i].children) {
                if (child < 0 || static_cast<size_t>(child) >= f.nodes.size())
                    return Fail("node " + std::to_string(i) + ": child " + std::to_string(child) + " does not exist");
                // A parent other than -1 means an earlier node, or an earlier entry of this one,
                // has already claimed the child. A node listed as its own child is refused by the
                // same test.
                if (f.nodes[static_cast<size_t>(child)].parent != -1 || static_cast<size_t>(child) == i)
                    return Fail("node " + std::to_string(child) + " has more than one parent");
                f.nodes[static_cast<size_t>(child)].parent = static_cast<int>(i);
            }
        // Each node has one parent at most; a cycle would be a chain longer than the node count.
        for (size_t i = 0; i < f.nodes.size(); ++i) {
            // Two nodes that name each other as child pass the one-parent test, yet walking up
            // from either would not end. This count breaks such a loop, and NodeWorld relies on
            // that when it climbs parents without a limit of its own.
            int steps = 0;
            for (int p = f.nodes[i].parent; p != -1; p = f.nodes[static_cast<size_t>(p)].parent)
                if (++steps > kMaxModelNodes) return Fail("node " + std::to_string(i) + " is its own ancestor");
        }
        return true;
    }

    // Must run after ReadNodes, since joints are checked against f.nodes. The order of joints is
    // kept because a vertex's bone index is a position in this list, not a node number: index 2
    // means joints[2].
    bool ReadSkins(ModelFile& f) {
        for (size_t s = 0; s < m_.skins.size(); ++s) {
            const tg::Skin& k = m_.skins[s];
            std::string place = "skin " + std::to_string(s) + " '" + k.name + "'";
            if (k.joints.empty() || k.joints.size() > static_cast<size_t>(kMaxModelJoints))
                return Fail(place + ": " + std::to_string(k.joints.size()) + " joints, needs 1 to " +
                            std::to_string(kMaxModelJoints));
            ModelSkin o;
            o.name = k.name;
            for (int j : k.joints) {
                if (j < 0 || static_cast<size_t>(j) >= f.nodes.size())
                    return Fail(place + ": joint node " + std::to_string(j) + " does not exist");
                o.joints.push_back(j);
            }
            // Without matrices in the file each joint gets the identity, so inverseBind has one
            // entry per joint in either case.
            o.inverseBind.assign(o.joints.size(), glm::mat4(1.0f));
            if (k.inverseBindMatrices >= 0) {
                auto v = Access(k.inverseBindMatrices, place + " inverse bind matrices", 16, kFloat, kMaxModelJoints);
                if (!v || !Finite(*v, place + " inverse bind matrices")) return false;
                // The matrices pair with joints by position. With a different count, some joint
                // would have no matrix or a matrix would have no joint.
                if (v->count != o.joints.size())
                    return Fail(place + ": " + std::to_string(v->count) + " inverse bind matrices for " +
                                std::to_string(o.joints.size()) + " joints");
                for (size_t j = 0; j < v->count; ++j)
                    for (int c = 0; c < 16; ++c) o.inverseBind[j][c / 4][c % 4] = v->Component(j, c);
            }
            f.skins.push_back(std::move(o));
        }
        return true;
    }

    // Keeps each image's encoded bytes and works out its kind. An unreadable image costs a warning
    // and not the whole model, but a byte range outside the buffer is still a fault.
    bool ReadImages(ModelFile& f) {
        for (size_t i = 0; i < m_.images.size(); ++i) {
            const tg::Image& im = m_.images[i];
            ModelImage o;
            o.name = im.name;
            if (im.bufferView >= 0) {
                const tg::BufferView& bv = m_.bufferViews[static_cast<size_t>(im.bufferView)];  // tinygltf checked the index
                const std::vector<unsigned char>& buf = m_.buffers[static_cast<size_t>(bv.buffer)].data;
                if (bv.byteOffset > buf.size() || bv.byteLength > buf.size() - bv.byteOffset)
                    return Fail("image " + std::to_string(i) + " '" + im.name + "': its buffer view lies outside the buffer");
                o.bytes.assign(buf.begin() + static_cast<std::ptrdiff_t>(bv.byteOffset),
                               buf.begin() + static_cast<std::ptrdiff_t>(bv.byteOffset + bv.byteLength));
            } else {
                // An image without a buffer view came from a data URI, and KeepImageBytes has
                // already stored its decoded bytes in the tinygltf image.
                o.bytes.assign(im.image.begin(), im.image.end());
            }
            static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
            // The kind is taken from the leading bytes and not from the type the document
            // declares. The size is tested first, so a shorter image is not read past its end.
            bool isPng = o.bytes.size() >= 8 && std::memcmp(o.bytes.data(), png, 8) == 0;
            bool isJpeg = o.bytes.size() >= 3 && o.bytes[0] == 0xFF && o.bytes[1] == 0xD8 && o.bytes[2] == 0xFF;
            if (!isPng && !isJpeg) {
                out_.warnings.push_back("image " + std::to_string(i) + " '" + im.name +
                                        "' is not a PNG or JPEG image; its materials keep their colour");
                // The entry stays in the list, empty, so that image numbers still match the
                // document. ReadMaterials takes empty bytes as the sign that there is no usable
                // image.
                o.bytes.clear();
            } else {
                o.mimeType = isPng ? "image/png" : "image/jpeg";
            }
            f.images.push_back(std::move(o));
        }
        return true;
    }

    bool ReadMaterials(ModelFile& f) {
        for (size_t i = 0; i < m_.materials.size(); ++i) {
            const tg::Material& mt = m_.materials[i];
            ModelMaterial o;
            o.name = mt.name;
            o.doubleSided = mt.doubleSided;
            const auto& c = mt.pbrMetallicRoughness.baseColorFactor;
            // The document's doubles become floats and each channel is held to 0..1, so a red of
            // 1.5 is stored as 1.
            if (c.size() == 4)
                o.baseColor = glm::clamp(glm::vec4(c[0], c[1], c[2], c[3]), glm::vec4(0.0f), glm::vec4(1.0f));
            // Adding the channels tests all four at once: a NaN in any of them makes the sum NaN.
            // The colour then falls back to opaque white instead of refusing the file.
            if (!std::isfinite(o.baseColor.r + o.baseColor.g + o.baseColor.b + o.baseColor.a)) o.baseColor = glm::vec4(1.0f);
            // A material names a texture and the texture names an image, so two lookups are
            // needed. A texture number that does not exist is a fault, while a texture whose image
            // is missing or was dropped by ReadImages just leaves the material with its plain
            // colour.
            int tex = mt.pbrMetallicRoughness.baseColorTexture.index;
            if (tex >= 0) {
                if (static_cast<size_t>(tex) >= m_.textures.size())
                    return Fail("material " + std::to_string(i) + " '" + mt.name + "': texture " + std::to_string(tex) +
                                " does not exist");
                int src = m_.textures[static_cast<size_t>(tex)].source;
                if (src >= 0 && static_cast<size_t>(src) < f.images.size() && !f.images[static_cast<size_t>(src)].bytes.empty())
                    o.image = src;
            }
            f.materials.push_back(std::move(o));
        }
        return true;
    }

    // Builds one part from one primitive: positions first, since their count n is what the other
    // vertex data must match, then the optional attributes, indices, normals and morph targets.
    // The part is added to the mesh at the very end, so a fault on the way adds nothing.
    bool ReadPart(const tg::Mesh& mesh, size_t mi, size_t pi, ModelMesh& out) {
        const tg::Primitive& p = mesh.primitives[pi];
        std::string place = "mesh " + std::to_string(mi) + " '" + mesh.name + "' part " + std::to_string(pi);
        // tinygltf gives -1 when the mode is not set, and glTF's default mode is triangles.
        if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) return Fail(place + ": only triangles are supported");
        // Returns the accessor number, or -1 when the primitive lacks the attribute. Optional
        // attributes test for that; POSITION goes straight to Access, which turns -1 into a fault.
        auto attr = [&](const char* n) {
            auto it = p.attributes.find(n);
            return it == p.attributes.end() ? -1 : it->second;
        };
        ModelPart part;
        MeshData& md = part.mesh;
        auto pos = Access(attr("POSITION"), place + " POSITION", 3, kFloat, kMaxModelVertices);
        if (!pos || !Finite(*pos, place + " POSITION")) return false;
        size_t n = pos->count;
        if (n == 0) return Fail(place + ": has no vertices");
        md.positions.resize(n);
        for (size_t i = 0; i < n; ++i) md.positions[i] = {pos->Component(i, 0), pos->Component(i, 1), pos->Component(i, 2)};
        // Fail returns false, so the || records the message and gives the result in one
        // expression. The message is built on a mismatch alone.
        auto sameCount = [&](const View& v, const char* what) {
            return v.count == n || Fail(place + " " + what + ": " + std::to_string(v.count) + " elements for " +
                                        std::to_string(n) + " vertices");
        };
        // A per-vertex attribute: one element per vertex, every value finite.
        auto vertexAttribute = [&](int a, const char* what, int components,
                                   std::initializer_list<int> types) -> std::optional<View> {
            auto v = Access(a, place + " " + what, components, types, kMaxModelVertices);
            if (!v || !sameCount(*v, what) || !Finite(*v, place + " " + what)) return std::nullopt;
            return v;
        };
        if (int a = attr("NORMAL"); a >= 0) {
            auto v = vertexAttribute(a, "NORMAL", 3, kFloat);
            if (!v) return false;
            md.normals.resize(n);
            for (size_t i = 0; i < n; ++i) md.normals[i] = {v->Component(i, 0), v->Component(i, 1), v->Component(i, 2)};
        }
        if (int a = attr("TEXCOORD_0"); a >= 0) {
            auto v = vertexAttribute(a, "TEXCOORD_0", 2, kFloatOrNormalized);
            if (!v) return false;
            md.uvs.resize(n);
            for (size_t i = 0; i < n; ++i) md.uvs[i] = {v->Component(i, 0), v->Component(i, 1)};
        }
        if (int a = attr("COLOR_0"); a >= 0) {
            // Colours may come with or without alpha, so the number of components has to be known
            // before Access can check it. A number past the accessor list gives 4 here and is then
            // reported by Access.
            int comps = m_.accessors.size() > static_cast<size_t>(a) && m_.accessors[static_cast<size_t>(a)].type == TINYGLTF_TYPE_VEC3 ? 3 : 4;
            auto v = vertexAttribute(a, "COLOR_0", comps, kFloatOrNormalized);
            if (!v) return false;
            md.colors.resize(n);
            // A colour without alpha becomes opaque.
            for (size_t i = 0; i < n; ++i)
                md.colors[i] = {v->Component(i, 0), v->Component(i, 1), v->Component(i, 2), comps == 4 ? v->Component(i, 3) : 1.0f};
        }
        int joints = attr("JOINTS_0"), weights = attr("WEIGHTS_0");
        // Joint numbers and weights mean nothing without each other; the comparison is true when
        // exactly one of them is present.
        if ((joints >= 0) != (weights >= 0)) return Fail(place + ": has JOINTS_0 or WEIGHTS_0 without the other");
        if (joints >= 0) {
            // Joint numbers are unsigned integers, read with Index, so there is no test for finite
            // values. The weights are tested one by one in the loop below, together with their
            // sign.
            auto j = Access(joints, place + " JOINTS_0", 4,
                            {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT}, kMaxModelVertices);
            if (!j || !sameCount(*j, "JOINTS_0")) return false;
            auto w = Access(weights, place + " WEIGHTS_0", 4, kFloatOrNormalized, kMaxModelVertices);
            if (!w || !sameCount(*w, "WEIGHTS_0")) return false;
            md.boneIndices.resize(n);
            md.boneWeights.resize(n);
            for (size_t i = 0; i < n; ++i) {
                glm::vec4 wt{w->Component(i, 0), w->Component(i, 1), w->Component(i, 2), w->Component(i, 3)};
                glm::ivec4 ix;
                for (int c = 0; c < 4; ++c) {
                    if (!std::isfinite(wt[c]) || wt[c] < 0.0f)
                        return Fail(place + ": vertex " + std::to_string(i) + " has a negative or non-finite weight");
                    ix[c] = static_cast<int>(j->Index(i, c));
                    // An index with no weight does not count: point it at bone 0.
                    if (wt[c] == 0.0f) ix[c] = 0;
                    // The zero-weight rule above must come first. With weights (1, 0, 0, 0) and
                    // indices (3, 999, 0, 0) the unused 999 has become 0 by now and does not
                    // refuse the file. This is the general limit; CheckSkinnedUse later compares
                    // with the joints of the skin actually used.
                    if (ix[c] >= kMaxModelJoints)
                        return Fail(place + ": vertex " + std::to_string(i) + "'s bone index " + std::to_string(ix[c]) +
                                    " is out of range (at most " + std::to_string(kMaxModelJoints) + " joints)");
                }
                float sum = wt.x + wt.y + wt.z + wt.w;
                // Written as a negated > so that a NaN sum would fail too. It also keeps the
                // division below away from zero.
                if (!(sum > 1e-6f)) return Fail(place + ": vertex " + std::to_string(i) + " has no weight on any bone");
                md.boneIndices[i] = ix;
                // The weights are scaled to add up to 1, otherwise the vertex would shrink toward
                // or grow away from the origin. (0.5, 0.25, 0, 0) has a sum of 0.75 and becomes
                // about (0.667, 0.333, 0, 0).
                md.boneWeights[i] = wt / sum;
            }
            // Tells CheckSkinnedUse to demand a skin from each node that draws this part.
            part.skinned = true;
        }
        // Indexed or not, the part ends up with an index list, so the normals below and users of
        // the mesh have one form to deal with.
        if (p.indices >= 0) {
            auto v = Access(p.indices, place + " indices", 1, kUnsigned, kMaxModelIndices);
            if (!v) return false;
            if (v->count % 3 != 0) return Fail(place + ": " + std::to_string(v->count) + " indices do not make triangles");
            md.indices.resize(v->count);
            for (size_t i = 0; i < v->count; ++i) {
                std::uint32_t ix = v->Index(i);
                // The normals loop below uses these indices on positions without a further check,
                // so each must be less than n.
                if (ix >= n)
                    return Fail(place + ": index " + std::to_string(i) + " names vertex " + std::to_string(ix) + " of " +
                                std::to_string(n));
                md.indices[i] = ix;
            }
        } else {
            // Without indices each three vertices in a row form a triangle, so the list made here
            // is just 0, 1, 2 and so on.
            if (n % 3 != 0) return Fail(place + ": " + std::to_string(n) + " vertices without indices do not make triangles");
            md.indices.resize(n);
            for (size_t i = 0; i < n; ++i) md.indices[i] = static_cast<std::uint32_t>(i);
        }
        if (md.normals.empty()) {
            // Smooth normals from the triangles, so an unlit export still shades.
            md.normals.assign(n, glm::vec3(0.0f));
            for (size_t t = 0; t + 2 < md.indices.size(); t += 3) {
                glm::vec3 a = md.positions[md.indices[t]], b = md.positions[md.indices[t + 1]],
                          c = md.positions[md.indices[t + 2]];
                // The cross product is left at its own length, which is twice the triangle's area,
                // so a large triangle pulls a shared vertex's normal more than a sliver does. The
                // winding of the triangle decides which way it points.
                glm::vec3 fn = glm::cross(b - a, c - a);
                for (int k = 0; k < 3; ++k) md.normals[md.indices[t + static_cast<size_t>(k)]] += fn;
            }
            // A vertex in no triangle, or in triangles without area, still has a zero sum.
            // Normalizing that would give NaN, so it gets a normal straight up.
            for (auto& nn : md.normals) nn = glm::length(nn) > 0.0f ? glm::normalize(nn) : glm::vec3(0, 1, 0);
        }
        if (p.material >= 0) {
            if (static_cast<size_t>(p.material) >= m_.materials.size()) return Fail(place + ": names no material");
            part.material = p.material;
        }
        if (p.targets.size() > static_cast<size_t>(kMaxModelMorphTargets))
            return Fail(place + ": " + std::to_string(p.targets.size()) + " morph targets, at most " +
                        std::to_string(kMaxModelMorphTargets));
        // Target names are not part of the core format but are commonly put in the mesh's extras.
        // An entry that is not a string becomes an empty name and still takes its place, so later
        // names stay with their own targets.
        std::vector<std::string> names;
        if (mesh.extras.Has("targetNames") && mesh.extras.Get("targetNames").IsArray()) {
            const tg::Value& tn = mesh.extras.Get("targetNames");
            for (size_t i = 0; i < tn.ArrayLen(); ++i)
                names.push_back(tn.Get(static_cast<int>(i)).IsString() ? tn.Get(static_cast<int>(i)).Get<std::string>() : "");
        }
        for (size_t t = 0; t < p.targets.size(); ++t) {
            ModelMorph mo;
            // A target past the end of the name list is named by its number, such as target2. A
            // name that is present but empty stays empty.
            mo.name = t < names.size() ? names[t] : "target" + std::to_string(t);
            std::string tp = place + " morph target " + std::to_string(t);
            auto find = [&](const char* k) {
                auto it = p.targets[t].find(k);
                return it == p.targets[t].end() ? -1 : it->second;
            };
            int a = find("POSITION");
            // Positions are required of a target while normals are optional. ApplyMorphPositions
            // copes with a target that has no normals by leaving the normals alone.
            if (a < 0) return Fail(tp + ": has no POSITION offsets");
            auto v = Access(a, tp + " POSITION", 3, kFloat, kMaxModelVertices);
            if (!v || !sameCount(*v, "morph POSITION") || !Finite(*v, tp + " POSITION")) return false;
            mo.positions.resize(n);
            for (size_t i = 0; i < n; ++i) mo.positions[i] = {v->Component(i, 0), v->Component(i, 1), v->Component(i, 2)};
            if (int na = find("NORMAL"); na >= 0) {
                auto nv = Access(na, tp + " NORMAL", 3, kFloat, kMaxModelVertices);
                if (!nv || !sameCount(*nv, "morph NORMAL") || !Finite(*nv, tp + " NORMAL")) return false;
                mo.normals.resize(n);
                for (size_t i = 0; i < n; ++i) mo.normals[i] = {nv->Component(i, 0), nv->Component(i, 1), nv->Component(i, 2)};
            }
            part.morphs.push_back(std::move(mo));
        }
        // All parts of a mesh share one list of weights, so each part must have the same number of
        // targets as the first. The first part has nothing to be compared with.
        if (!out.parts.empty() && out.parts.front().morphs.size() != part.morphs.size())
            return Fail(place + ": its parts disagree on the number of morph targets");
        out.parts.push_back(std::move(part));
        return true;
    }

    bool ReadMeshes(ModelFile& f) {
        for (size_t mi = 0; mi < m_.meshes.size(); ++mi) {
            const tg::Mesh& mesh = m_.meshes[mi];
            ModelMesh o;
            o.name = mesh.name;
            // An empty mesh is refused because front() below needs a part to exist.
            if (mesh.primitives.empty()) return Fail("mesh " + std::to_string(mi) + " '" + mesh.name + "' has no parts");
            for (size_t pi = 0; pi < mesh.primitives.size(); ++pi)
                if (!ReadPart(mesh, mi, pi, o)) return false;
            size_t targets = o.parts.front().morphs.size();
            // One weight per target, zero unless the mesh gives defaults. ReadClips takes the size
            // of this list as the number of morph weights per key, so it must equal the target
            // count.
            o.weights.assign(targets, 0.0f);
            if (!mesh.weights.empty()) {
                if (mesh.weights.size() != targets)
                    return Fail("mesh " + std::to_string(mi) + " '" + mesh.name + "': " + std::to_string(mesh.weights.size()) +
                                " default weights for " + std::to_string(targets) + " morph targets");
                for (size_t t = 0; t < targets; ++t) {
                    o.weights[t] = static_cast<float>(mesh.weights[t]);
                    // A bad default weight is replaced by 0 and does not refuse the file, so the
                    // target simply starts switched off.
                    if (!std::isfinite(o.weights[t])) o.weights[t] = 0.0f;
                }
            }
            f.meshes.push_back(std::move(o));
        }
        return true;
    }

    // A skinned mesh's bone indices must name joints of every skin it is drawn with.
    bool CheckSkinnedUse(const ModelFile& f) {
        // This goes by node, because the mesh alone does not say which skin it is used with. The
        // same mesh may hang on two nodes with skins of different sizes, and its indices must then
        // fit both.
        for (size_t i = 0; i < f.nodes.size(); ++i) {
            const ModelNode& node = f.nodes[i];
            if (node.mesh < 0) continue;
            const ModelMesh& mesh = f.meshes[static_cast<size_t>(node.mesh)];
            for (size_t pi = 0; pi < mesh.parts.size(); ++pi) {
                const ModelPart& part = mesh.parts[pi];
                if (!part.skinned) continue;
                std::string place = "mesh " + std::to_string(node.mesh) + " '" + mesh.name + "' part " + std::to_string(pi);
                if (node.skin < 0) return Fail(place + ": has bone weights but node " + std::to_string(i) + " has no skin");
                // The skin number was checked in ReadNodes, and ReadSkins added one entry per skin
                // of the document, so this lookup is in range.
                int joints = static_cast<int>(f.skins[static_cast<size_t>(node.skin)].joints.size());
                for (size_t v = 0; v < part.mesh.boneIndices.size(); ++v)
                    for (int c = 0; c < 4; ++c)
                        if (part.mesh.boneIndices[v][c] >= joints)
                            return Fail(place + ": vertex " + std::to_string(v) + "'s bone index " +
                                        std::to_string(part.mesh.boneIndices[v][c]) + " is out of range (" +
                                        std::to_string(joints) + " joints)");
            }
        }
        return true;
    }

    // Turns each animation into a clip of channels, each driving one property of one node. It runs
    // after ReadMeshes because a morph weight channel needs the mesh's target count to know how
    // many values a key has.
    bool ReadClips(ModelFile& f) {
        for (size_t ai = 0; ai < m_.animations.size(); ++ai) {
            const tg::Animation& an = m_.animations[ai];
            ModelClip clip;
            clip.name = an.name;
            std::string place = "animation " + std::to_string(ai) + " '" + an.name + "'";
            for (size_t ci = 0; ci < an.channels.size(); ++ci) {
                const tg::AnimationChannel& ch = an.channels[ci];
                std::string cp = place + " channel " + std::to_string(ci);
                ModelChannel o;
                if (ch.target_node < 0 || static_cast<size_t>(ch.target_node) >= f.nodes.size())
                    return Fail(cp + ": targets no node");
                o.node = ch.target_node;
                // The number of components one stored value must have. Morph weights are stored as
                // single numbers, so a key with several weights takes several elements and not one
                // wider element.
                int comps = 0;
                if (ch.target_path == "translation") o.path = ModelChannelPath::Translation, comps = 3;
                else if (ch.target_path == "rotation") o.path = ModelChannelPath::Rotation, comps = 4;
                else if (ch.target_path == "scale") o.path = ModelChannelPath::Scale, comps = 3;
                else if (ch.target_path == "weights") o.path = ModelChannelPath::Weights, comps = 1;
                else return Fail(cp + ": animates '" + ch.target_path + "', not a node property");
                if (ch.sampler < 0 || static_cast<size_t>(ch.sampler) >= an.samplers.size())
                    return Fail(cp + ": names no sampler");
                const tg::AnimationSampler& s = an.samplers[static_cast<size_t>(ch.sampler)];
                if (s.interpolation == "STEP") o.interpolation = ModelInterpolation::Step;
                else if (s.interpolation == "CUBICSPLINE") o.interpolation = ModelInterpolation::CubicSpline;
                else if (s.interpolation.empty() || s.interpolation == "LINEAR") o.interpolation = ModelInterpolation::Linear;
                else return Fail(cp + ": interpolation '" + s.interpolation + "' is not STEP, LINEAR or CUBICSPLINE");
                auto in = Access(s.input, cp + " times", 1, kFloat, kMaxModelKeys);
                if (!in) return false;
                if (in->count == 0) return Fail(cp + ": has no keys");
                o.times.resize(in->count);
                for (size_t k = 0; k < in->count; ++k) {
                    float t = in->Component(k, 0);
                    // Equal neighbours are allowed and falling times are not, since Sample finds
                    // its key with a binary search that needs sorted times. Times 0, 0.5, 0.5, 1
                    // pass; 0, 0.5, 0.4 fail at key 2.
                    if (!std::isfinite(t) || t < 0.0f || (k > 0 && t < o.times[k - 1]))
                        return Fail(cp + ": key " + std::to_string(k) + "'s time is not a rising, finite time");
                    o.times[k] = t;
                }
                if (o.path == ModelChannelPath::Weights) {
                    const ModelNode& node = f.nodes[static_cast<size_t>(o.node)];
                    if (node.mesh < 0) return Fail(cp + ": animates morph weights of a node without a mesh");
                    o.weightsPerKey = static_cast<int>(f.meshes[static_cast<size_t>(node.mesh)].weights.size());
                    if (o.weightsPerKey == 0) return Fail(cp + ": animates morph weights of a mesh without morph targets");
                }
                // A cubic spline stores an incoming tangent, the value and an outgoing tangent for
                // each key. With 2 morph weights that makes 6 values a key, so 4 keys need 24
                // elements.
                size_t perKey = (o.interpolation == ModelInterpolation::CubicSpline ? 3u : 1u) *
                                static_cast<size_t>(o.weightsPerKey);
                auto out = Access(s.output, cp + " values", comps, kFloatOrNormalized, kMaxModelKeys * 3u * kMaxModelMorphTargets);
                if (!out || !Finite(*out, cp + " values")) return false;
                // An exact match is required, because Sample works out positions in values from
                // the key number.
                if (out->count != in->count * perKey)
                    return Fail(cp + ": " + std::to_string(out->count) + " values for " + std::to_string(in->count) +
                                " keys (needs " + std::to_string(in->count * perKey) + ")");
                o.values.resize(out->count);
                for (size_t k = 0; k < out->count; ++k) {
                    // Values are kept in a vec4 whatever the path, with unused components at 0: a
                    // translation fills xyz, a morph weight just x, and a rotation all four in the
                    // order x, y, z, w.
                    glm::vec4 v{0.0f};
                    for (int c = 0; c < comps; ++c) v[c] = out->Component(k, c);
                    o.values[k] = v;
                }
                // The clip lasts as long as its longest channel. Times are sorted, so the last key
                // is the latest one of this channel.
                clip.length = std::max(clip.length, o.times.back());
                clip.channels.push_back(std::move(o));
            }
            f.clips.push_back(std::move(clip));
        }
        return true;
    }
};

// Images are kept encoded: tinygltf hands each one's bytes here instead of decoding them. An
// image in a buffer view is handed over without a check of the view against its buffer, so those
// bytes are not touched here: ReadImages takes them from the view once it is checked. Only an
// image in a data URI (decoded by tinygltf into bytes of their own) is kept now.
bool KeepImageBytes(tg::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes,
                    int size, void*) {
    image->image.clear();
    // A negative size counts as empty. For an image in a buffer view nothing is stored, and
    // ReadImages sees bufferView >= 0 and copies the bytes itself.
    if (image->bufferView < 0) image->image.assign(bytes, bytes + std::max(size, 0));
    // Size and component count are set to 0 because nothing has been decoded. Returning true tells
    // tinygltf that the image was handled, so that it goes on with the rest.
    image->width = image->height = 0;
    image->component = 0;
    return true;
}

// Cubic Hermite between p0 and p1 with the tangents m0 and m1. The tangents are per second, so
// they are multiplied by the key distance dt. At s = 0 the result is p0 and at s = 1 it is p1; at
// s = 0.5 the points weigh 0.5 each and the tangents 0.125 * dt and -0.125 * dt.
glm::vec4 Hermite(const glm::vec4& p0, const glm::vec4& m0, const glm::vec4& p1, const glm::vec4& m1, float s, float dt) {
    float s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * dt * m0 + (-2 * s3 + 3 * s2) * p1 + (s3 - s2) * dt * m1;
}

// Goes between the channel's x, y, z, w order and glm's w-first constructor, then back. glm::slerp
// takes the shorter way round when the two quaternions lie in opposite halves, which mixing
// component by component would not do.
glm::vec4 Slerp(const glm::vec4& a, const glm::vec4& b, float s) {
    glm::quat qa(a.w, a.x, a.y, a.z), qb(b.w, b.x, b.y, b.z);
    glm::quat q = glm::normalize(glm::slerp(qa, qb, s));
    return {q.x, q.y, q.z, q.w};
}

}  // namespace

// The channel's value at time t, held at the first key before the start and at the last key after
// the end. For morph weights one call gives one weight, in x, picked by weightIndex; other paths
// leave it at its default.
glm::vec4 ModelChannel::Sample(float t, int weightIndex) const {
    if (times.empty()) return glm::vec4(0.0f);
    int per = std::max(weightsPerKey, 1);
    // A weight number out of range is moved to the nearest one that exists.
    int w = std::clamp(weightIndex, 0, per - 1);
    bool cubic = interpolation == ModelInterpolation::CubicSpline;
    // The value of key k (for cubic splines the middle of its three entries).
    auto value = [&](size_t k, int part) -> const glm::vec4& {
        size_t stride = static_cast<size_t>(per) * (cubic ? 3u : 1u);
        // Within a cubic key all incoming tangents come first, then all values, then all outgoing
        // tangents, so part is 0, 1 or 2. With 2 weights, the value of weight 1 at key 1 is at 1 *
        // 6 + 1 * 2 + 1 = 9. For step and linear channels part has no effect.
        size_t idx = k * stride + (cubic ? static_cast<size_t>(part) * static_cast<size_t>(per) : 0u) + static_cast<size_t>(w);
        return values[std::min(idx, values.size() - 1)];
    };
    // Changes rotations alone: they must have length 1 to be used as a quaternion, and neither
    // stored values nor a spline between them promise that. A zero quaternion becomes the
    // identity.
    auto normalised = [&](glm::vec4 v) {
        if (path != ModelChannelPath::Rotation) return v;
        float len = glm::length(v);
        return len > 0.0f ? v / len : glm::vec4(0, 0, 0, 1);
    };
    if (t <= times.front() || times.size() == 1) return normalised(value(0, 1));
    if (t >= times.back()) return normalised(value(times.size() - 1, 1));
    // upper_bound finds the first key later than t, and the one before it starts the segment. With
    // times 0, 1, 2 and t = 1.25 it finds key 2, so k is 1 and s is 0.25. The two returns above
    // leave times strictly inside the range, so key k + 1 exists.
    size_t k = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    float dt = times[k + 1] - times[k];
    float s = dt > 0.0f ? (t - times[k]) / dt : 0.0f;
    switch (interpolation) {
        case ModelInterpolation::Step: return normalised(value(k, 1));
        case ModelInterpolation::Linear:
            // Rotations go along the arc between the two keys, while the other paths are mixed in
            // a straight line.
            if (path == ModelChannelPath::Rotation) return Slerp(value(k, 1), value(k + 1, 1), s);
            return glm::mix(value(k, 1), value(k + 1, 1), s);
        case ModelInterpolation::CubicSpline:
            // The segment leaves key k along its outgoing tangent (part 2) and arrives at key k +
            // 1 along that key's incoming tangent (part 0).
            return normalised(Hermite(value(k, 1), value(k, 2), value(k + 1, 1), value(k + 1, 0), s, dt));
    }
    return value(k, 1);
}

// Names need not be unique in a document; the first match in node order wins, and -1 means there
// is none.
int ModelFile::FindNode(std::string_view name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return static_cast<int>(i);
    return -1;
}

// The pointer goes into clips, so it holds until that list is changed or the model is destroyed or
// moved from. As with nodes, the first clip of a name wins.
const ModelClip* ModelFile::FindClip(std::string_view name) const {
    for (const ModelClip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

// Climbs from the node to its root, putting each parent's matrix on the left, so a point is first
// moved by the node itself and last by the root. It uses the nodes' stored transforms, not a clip.
// A number that names no node gives the identity.
glm::mat4 ModelFile::NodeWorld(int node) const {
    glm::mat4 m(1.0f);
    for (int n = node; n >= 0 && static_cast<size_t>(n) < nodes.size(); n = nodes[static_cast<size_t>(n)].parent) {
        const ModelNode& o = nodes[static_cast<size_t>(n)];
        glm::mat4 local = glm::translate(glm::mat4(1.0f), o.translation) * glm::mat4_cast(o.rotation) *
                          glm::scale(glm::mat4(1.0f), o.scale);
        m = local * m;
    }
    return m;
}

// On failure error is set and model is left unset; on success model is filled and there may be
// warnings. The steps go from coarse to fine: container, the JSON's outside references, tinygltf's
// parse, then Reader.
ModelLoad LoadModelBytes(std::span<const std::uint8_t> bytes, std::string_view name) {
    ModelLoad out;
    std::string who(name);
    if (bytes.size() > kMaxModelFileBytes) {
        out.error = who + ": " + std::to_string(bytes.size()) + " bytes, at most " + std::to_string(kMaxModelFileBytes);
        return out;
    }
    // The container first: tinygltf trusts the header's lengths more than a reader of outside
    // files should.
    auto u32 = [&](size_t at) {
        // The caller must know that four bytes exist at this place, since nothing is checked here.
        // The copy takes the bytes in the machine's own order, which fits glTF's little-endian
        // fields on a little-endian machine.
        std::uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    // 20 bytes are the 12-byte file header plus the 8-byte header of the first chunk, so the fixed
    // fields read below all lie inside the file.
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0) {
        out.error = who + ": not a binary glTF file (.glb)";
        return out;
    }
    if (u32(4) != 2) {
        out.error = who + ": glTF version " + std::to_string(u32(4)) + ", only version 2 is read";
        return out;
    }
    // Besides catching a cut-off file, this proves that the size fits the header's 32 bits, so the
    // cast to unsigned in the tinygltf call keeps its value.
    if (u32(8) != bytes.size()) {
        out.error = who + ": the header says " + std::to_string(u32(8)) + " bytes, the file has " +
                    std::to_string(bytes.size()) + " (truncated or padded)";
        return out;
    }
    std::uint32_t jsonLength = u32(12);
    // The size is at least 20 here, so the subtraction does not wrap.
    if (u32(16) != 0x4E4F534Au || jsonLength > bytes.size() - 20) {
        out.error = who + ": its first chunk is not a JSON chunk that fits the file";
        return out;
    }
    // Nothing after the JSON is fine, since a model may carry no binary chunk. Otherwise 8 bytes
    // of chunk header must follow: for a file of 100 bytes with 40 of JSON, 40 remain and the
    // chunk may claim up to 32. The rest < 8 test comes before the read of the chunk type, which
    // would otherwise run past the end.
    if (size_t rest = bytes.size() - 20 - jsonLength; rest != 0) {
        std::uint32_t binLength = rest >= 8 ? u32(20 + jsonLength) : 0;
        if (rest < 8 || u32(24 + jsonLength) != 0x004E4942u || binLength > rest - 8) {
            out.error = who + ": its second chunk is not a binary chunk that fits the file";
            return out;
        }
    }
    // A .glb holds its own data: a buffer or an image naming another file is refused here,
    // with a clear line, before tinygltf would ask for a file system it does not have.
    {
        // The last argument turns exceptions off: broken JSON gives a discarded value, which is
        // not an object and is caught by the next test.
        json doc = json::parse(bytes.begin() + 20, bytes.begin() + 20 + jsonLength, nullptr, false);
        if (!doc.is_object()) {
            out.error = who + ": its JSON chunk does not parse";
            return out;
        }
        for (const char* kind : {"buffers", "images"}) {
            auto list = doc.find(kind);
            if (list == doc.end() || !list->is_array()) continue;
            for (size_t i = 0; i < list->size(); ++i) {
                const json& e = (*list)[i];
                auto uri = e.is_object() ? e.find("uri") : e.end();
                // A buffer or image without a uri passes, as does one whose uri starts with data:,
                // which carries its bytes inside the document. A uri that is not a string is
                // refused like a file name.
                if (e.is_object() && uri != e.end() && !(uri->is_string() && uri->get<std::string>().rfind("data:", 0) == 0)) {
                    out.error = who + ": " + std::string(kind).substr(0, std::strlen(kind) - 1) + " " + std::to_string(i) +
                                " names another file; a .glb must hold its own data";
                    return out;
                }
            }
        }
    }
    tg::TinyGLTF loader;
    // With the built-in image decoding compiled out, tinygltf needs a loader of ours for images;
    // this one stores bytes and decodes nothing.
    loader.SetImageLoader(KeepImageBytes, nullptr);
    tg::Model model;
    std::string err, warn;
    bool parsed = false;
    // An exception from inside the parser becomes an ordinary error text, so callers have one way
    // of failing to handle.
    try {
        parsed = loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()));
    } catch (const std::exception& e) {
        err = e.what();
    }
    if (!parsed) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        // tinygltf may report several lines; they are joined so that the error stays on one line,
        // like the other messages here.
        for (char& c : err)
            if (c == '\n') c = ' ';
        out.error = who + ": " + (err.empty() ? std::string("the glTF document does not parse") : err);
        return out;
    }
    ModelFile file;
    Reader reader(model, out);
    if (!reader.Read(file)) {
        out.error = who + ": " + reader.error();
        // Warnings about a model that was refused would only distract from the error, so a failed
        // load carries just that.
        out.warnings.clear();
        return out;
    }
    // The reader's warnings name the place inside the document, so the file name is added here,
    // once the load has succeeded.
    for (std::string& w : out.warnings) w = who + ": " + w;
    out.model = std::move(file);
    return out;
}

// A file that cannot be read comes back as the same kind of result as one that cannot be parsed.
// The bytes are used in place, so text has to live until LoadModelBytes returns.
ModelLoad LoadModelFile(const std::string& path) {
    std::string text, why;
    if (!ReadWholeFile(path, text, why)) {
        ModelLoad out;
        out.error = path + ": " + why;
        return out;
    }
    return LoadModelBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, path);
}

// Makes out a complete mesh: the data that morphs do not touch is copied and the rest is left to
// ApplyMorphPositions. For a mesh that is morphed again and again, one call of this is enough,
// followed by ApplyMorphPositions alone for each new set of weights.
void ApplyMorphs(const ModelPart& part, std::span<const float> weights, MeshData& out) {
    const MeshData& src = part.mesh;
    out.uvs = src.uvs;
    out.colors = src.colors;
    out.boneIndices = src.boneIndices;
    out.boneWeights = src.boneWeights;
    out.indices = src.indices;
    ApplyMorphPositions(part, weights, out);
}

// Starts from the part's unmorphed shape on each call, so weights do not pile up from one call to
// the next. out needs its other arrays filled beforehand, which ApplyMorphs does.
void ApplyMorphPositions(const ModelPart& part, std::span<const float> weights, MeshData& out) {
    const MeshData& src = part.mesh;
    out.positions = src.positions;
    out.normals = src.normals;
    bool normalsMoved = false;
    // A list of weights shorter than the targets leaves the remaining targets at rest, and extra
    // weights are ignored.
    for (size_t t = 0; t < part.morphs.size() && t < weights.size(); ++t) {
        float w = weights[t];
        if (w == 0.0f || !std::isfinite(w)) continue;
        const ModelMorph& m = part.morphs[t];
        // Targets hold offsets, not finished shapes, so they add up: a vertex at x = 1 with
        // offsets 0.4 and 0.2 and weights 0.5 and 1 ends at 1 + 0.2 + 0.2 = 1.4.
        for (size_t i = 0; i < out.positions.size() && i < m.positions.size(); ++i) out.positions[i] += w * m.positions[i];
        for (size_t i = 0; i < out.normals.size() && i < m.normals.size(); ++i) out.normals[i] += w * m.normals[i];
        normalsMoved = normalsMoved || !m.normals.empty();
    }
    // Adding offsets changes the normals' length, so they are brought back to 1 once, after all
    // targets are in. When no active target has normals, the base normals are passed on as they
    // are and the loop is saved.
    if (normalsMoved)
        for (auto& n : out.normals) n = glm::length(n) > 0.0f ? glm::normalize(n) : glm::vec3(0, 1, 0);
}

}  // namespace kemora
