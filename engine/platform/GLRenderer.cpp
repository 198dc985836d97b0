// OpenGL 3.3 core / GLES 3.0 renderer: a lit (optionally skinned) mesh shader, a sprite shader and
// one batched UI shader that draws rounded rectangles, outlines, circles and images by SDF.
#include "engine/platform/GLRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <glm/gtc/type_ptr.hpp>
#include <meshoptimizer.h>

#include "engine/core/Log.h"
#include "engine/core/StableSort.h"
#include "engine/platform/PngWriter.h"

namespace kemora {
namespace {

// Shaders are written once for both GLSL 3.30 core and GLSL ES 3.00; only the first line differs.
const char* kDesktopPrefix = "#version 330 core\n";
// GLSL wants #version ahead of everything else, so it travels as a separate prefix. MeshVariant
// relies on this when it slips its #define lines between the version and the shared body.
const char* kGlesPrefix = "#version 300 es\n";

// The attribute locations 0 to 5 are a contract with CreateMesh and CreateMeshSharing, which point
// their buffers at the same numbers. A vertex is moved by its bones first, then by uModel, uView
// and uProj. MESH_BLEND only picks how the skin matrix is computed; it is MESH_BONES that applies
// it, so a blending variant must define both.
const char* kMeshVs = R"(
precision highp float;
precision highp int;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in uvec4 aBones;
layout(location = 5) in vec4 aWeights;
uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProj;
uniform mat3 uNormalMat;
uniform mat4 uBones[64];
out vec3 vNormal;
out vec3 vPosView;
out vec2 vUv;
out vec4 vColor;
void main() {
    // Variants by bones. Without MESH_BONES (a draw without bones) the model matrix alone places
    // the vertices. With it every vertex follows one bone with weight 1 (the other three weigh
    // 0), so the blend would give that bone's matrix exactly: one matrix read. Only MESH_BLEND,
    // for meshes whose vertices mix bones, blends four. Variants rather than branches: the driver
    // runs both sides of a branch for every vertex.
#if defined(MESH_BLEND)
    mat4 skin = uBones[aBones.x] * aWeights.x + uBones[aBones.y] * aWeights.y +
                uBones[aBones.z] * aWeights.z + uBones[aBones.w] * aWeights.w;
#elif defined(MESH_BONES)
    mat4 skin = uBones[aBones.x];
#endif
#ifdef MESH_BONES
    vec4 viewPos = uView * (uModel * (skin * vec4(aPos, 1.0)));
#else
    vec4 viewPos = uView * (uModel * vec4(aPos, 1.0));
#endif
    // An unlit mesh needs neither normal nor view position (nor does the driver set them up).
#ifndef MESH_UNLIT
#ifdef MESH_BONES
    vNormal = uNormalMat * (mat3(skin) * aNormal);
#else
    vNormal = uNormalMat * aNormal;
#endif
    vPosView = viewPos.xyz;
#endif
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProj * viewPos;
}
)";

// Lighting is done in view space. uLightDir is the way the light travels, so it is negated to
// point towards the light. The wrapped diffuse gives 1.0 for a surface facing the light, 0.2 at a
// right angle, and reaches 0 where the cosine is -0.25. Back faces turn their normal round, which
// makes a surface seen from behind light up properly and depends on the winding set in DrawMeshes.
const char* kMeshFs = R"(
precision highp float;
in vec3 vNormal;
in vec3 vPosView;
in vec2 vUv;
in vec4 vColor;
uniform vec4 uBase;
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uRim;
out vec4 fragColor;
// Variants: MESH_TEXTURED (untextured meshes skip the sample: the white texel it would read is
// exactly 1), MESH_UNLIT (the base colour alone) and MESH_PERSPECTIVE (an orthographic view looks
// along -z everywhere). What a variant does not read is not interpolated, nor set up per triangle
// by the driver.
void main() {
    vec4 base = uBase * vColor;
#ifdef MESH_TEXTURED
    base *= texture(uTex, vUv);
#endif
#ifdef MESH_UNLIT
    fragColor = base;
#else
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 l = -normalize(uLightDir);
    // Half-wrapped diffuse keeps the shadow side soft, as suits toon-like characters.
    float diff = max(dot(n, l) * 0.8 + 0.2, 0.0);
#ifdef MESH_PERSPECTIVE
    vec3 v = normalize(-vPosView);
#else
    vec3 v = vec3(0.0, 0.0, 1.0);
#endif
    vec3 c = base.rgb * (uAmbient + uLightColor * diff);
    if (uRim != 0.0) c += vec3(pow(1.0 - max(dot(n, v), 0.0), 3.0) * uRim);
    fragColor = vec4(min(c, vec3(1.0)), base.a);
#endif
}
)";

// The corners run from -0.5 to 0.5 with y up, while the uv rectangle starts at the image's top.
// Corner (-0.5, 0.5) therefore reads uUvRect.xy itself, and corner (-0.5, -0.5) reads the point
// one full rectangle height further down.
const char* kSpriteVs = R"(
precision highp float;
layout(location = 0) in vec2 aCorner;
uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProj;
uniform vec4 uUvRect;
out vec2 vUv;
void main() {
    vUv = uUvRect.xy + vec2(aCorner.x + 0.5, 0.5 - aCorner.y) * uUvRect.zw;
    gl_Position = uProj * uView * uModel * vec4(aCorner, 0.0, 1.0);
}
)";

// Nearly invisible texels are dropped before blending. With a white tint an 8-bit alpha of 1
// (about 0.0039) is discarded and an alpha of 2 (about 0.0078) is kept.
const char* kSpriteFs = R"(
precision highp float;
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uTint;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTex, vUv) * uTint;
    if (c.a < 0.004) discard;
    fragColor = c;
}
)";

// Positions arrive in pixels with y running down: y = 0 becomes clip y 1 (the top) and y =
// uScreen.y becomes -1 (the bottom). The seven inputs must agree in order and size with the table
// in Init that describes UiVertex.
const char* kUiVs = R"(
precision highp float;
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec2 aHalf;
layout(location = 3) in vec2 aShape;
layout(location = 4) in vec2 aUv;
layout(location = 5) in vec4 aFill;
layout(location = 6) in vec4 aOutline;
uniform vec2 uScreen;
out vec2 vLocal;
out vec2 vHalf;
out vec2 vShape;
out vec2 vUv;
out vec4 vFill;
out vec4 vOutline;
void main() {
    vLocal = aLocal; vHalf = aHalf; vShape = aShape; vUv = aUv; vFill = aFill; vOutline = aOutline;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// roundedBox gives the distance to the shape's edge in pixels, negative inside. Coverage is 0.5 on
// the edge and full half a pixel inside, which makes a one-pixel soft border. The radius is
// limited to the shorter half side, so an oversized one yields a circle or a pill. The outline
// lies inside the edge: with width 2, a pixel at d = -1 takes the outline colour and one at d = -3
// the fill.
const char* kUiFs = R"(
precision highp float;
in vec2 vLocal;
in vec2 vHalf;
in vec2 vShape;
in vec2 vUv;
in vec4 vFill;
in vec4 vOutline;
uniform sampler2D uTex;
uniform int uTextured;
out vec4 fragColor;
float roundedBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    float r = min(vShape.x, min(vHalf.x, vHalf.y));
    float d = roundedBox(vLocal, vHalf, r);
    float coverage = clamp(0.5 - d, 0.0, 1.0);
    if (coverage <= 0.0) discard;
    vec4 fill = vFill;
    if (uTextured == 1) fill *= texture(uTex, vUv);
    vec4 c = fill;
    if (vShape.y > 0.0) {
        float inside = clamp(0.5 - (d + vShape.y), 0.0, 1.0);
        c = mix(vOutline, fill, inside);
    }
    fragColor = vec4(c.rgb, c.a * coverage);
}
)";

// Returns a shader the caller must delete, or 0 once the driver's message has been logged and the
// failed shader deleted. The two strings are compiled as one source, prefix first.
unsigned Compile(GLenum type, const char* prefix, const char* source) {
    unsigned shader = glCreateShader(type);
    const char* parts[2] = {prefix, source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    int ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        Log::Error(std::string("RENDER: shader compile failed: ") + log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The bone indices reach the mesh shader as unsigned bytes through an integer attribute, so the
// shader's input must be unsigned too (uvec4). Desktop drivers accept a signed input there; WebGL 2
// refuses every draw of such a program, which would leave characters without their bodies.
constexpr unsigned kBoneLocation = 4;
// These two describe the same input from both sides: how the bytes lie in the vertex buffer, and
// the type the shader must declare to read them as integers. Changing one calls for changing the
// other, along with aBones in the mesh shader.
constexpr GLenum kBoneIndexType = GL_UNSIGNED_BYTE;
constexpr GLenum kBoneInputType = GL_UNSIGNED_INT_VEC4;

// The type each vertex input must have for what the mesh buffers feed it; a mismatch is refused
// here on every platform, as WebGL 2 refuses it, so the desktop shows the fault as well.
bool MeshInputsMatchFeeds(unsigned program) {
    // Active attributes are the ones the linked variant really reads, so a variant that ignores
    // its normals or bones is not checked for them. The walk stops at the first input that does
    // not match.
    int count = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (int i = 0; i < count; ++i) {
        char name[64] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
        const int location = glGetAttribLocation(program, name);
        if (location < 0) continue;  // built-ins such as gl_VertexID
        // The bone indices are the one input fed through the integer path; the others are fed as
        // floats, whatever their number of components.
        const bool integerFed = unsigned(location) == kBoneLocation;
        const bool ok = integerFed ? type == kBoneInputType
                                   : type == GL_FLOAT || type == GL_FLOAT_VEC2 || type == GL_FLOAT_VEC3 ||
                                         type == GL_FLOAT_VEC4;
        if (!ok) {
            Log::Error(std::string("RENDER: mesh shader input ") + name + " (location " + std::to_string(location) +
                       ") does not match the type its vertex buffer feeds; the mesh would not draw in WebGL 2");
            return false;
        }
    }
    return true;
}

// Builds a program from one prefix and two bodies. Both stages are compiled before either result
// is looked at, so errors in both reach the log in one run. Returns 0 on failure with nothing left
// behind; otherwise the caller owns the program.
unsigned Link(const char* prefix, const char* vs, const char* fs) {
    unsigned v = Compile(GL_VERTEX_SHADER, prefix, vs);
    unsigned f = Compile(GL_FRAGMENT_SHADER, prefix, fs);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    unsigned p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader deleted while attached is only marked: it lives on until its program goes, so no
    // handle to it needs keeping.
    glDeleteShader(v);
    glDeleteShader(f);
    int ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error(std::string("RENDER: shader link failed: ") + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// A mesh's GPU vertex: position, normal, uv, colour as floats, then for skinned meshes the four
// bone indices as bytes (they are below kMaxBones) and the weights. A mesh without a uv stream
// (everything MeshBuilder makes) leaves the uv out and reads the attribute's constant (0, 0), what
// it used to store; one without bone streams leaves the bones out and reads bone 0 at weight 1.
// 40 bytes for most meshes, 48 with uvs, 60 or 68 skinned.
struct VertexLayout {
    // Offsets in bytes. Without uvs or bones the colour sits at 24 and the stride is 40, as the
    // bones offset is then simply the end of the vertex. With both, the colour is at 32, the bones
    // at 48, the weights at 52 and the stride is 68. CreateMeshSharing rebuilds the layout from
    // the base's two flags, so the same flags must lead to the same offsets.
    VertexLayout(bool hasUv, bool hasBones)
        : uv(hasUv),
          color(hasUv ? 32 : 24),
          bones(color + 16),
          weights(bones + 4),
          stride(hasBones ? weights + 16 : bones) {}
    // Position and normal are three floats each and present in every layout, which fixes these two
    // offsets at 12 and 24.
    static constexpr size_t normal = 12, uvAt = 24;  // the position comes first
    // The constructor computes each offset from the ones before it, and members are initialised in
    // the order they are declared here, so this order must stay.
    bool uv;
    size_t color, bones, weights, stride;
};
static_assert(kMaxBones <= 256, "bone indices are stored as bytes");

void SetColor(float out[4], const Color& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

}  // namespace

// Needs a current GL context, since Init talks to the driver straight away. When Init fails the
// half-built renderer is destroyed here, and the caller gets null.
std::unique_ptr<GLRenderer> GLRenderer::Create(bool gles) {
    std::unique_ptr<GLRenderer> r(new GLRenderer());
    if (!r->Init(gles)) return nullptr;
    return r;
}

// Renderer code should link through here rather than call Link directly: the flag it sets is what
// makes the end of the frame give the compiler's memory back.
unsigned GLRenderer::LinkProgram(const char* prefix, const char* vs, const char* fs) {
    compilerInUse_ = true;
    return Link(prefix, vs, fs);
}

// Called at the end of Submit, so the programs linked at start and during that frame share one
// release. Releasing is a hint to the driver; a later compile simply brings the compiler back, and
// LinkProgram sets the flag again.
void GLRenderer::ReleaseCompilerIfUsed() {
    if (!compilerInUse_) return;
    compilerInUse_ = false;
    glReleaseShaderCompiler();
#if defined(__GLIBC__)
    malloc_trim(0);  // the built-ins were thousands of small blocks amid the heap
#endif
}

// k is a combination of the kMesh bits and indexes both the program table and the failure flags. A
// variant is linked on its first request and kept; a failed one is remembered, so a broken shader
// costs one attempt and one set of log lines instead of a compile on every draw. Callers must
// handle null.
const GLRenderer::MeshProgram* GLRenderer::MeshVariant(int k) {
    MeshProgram& mp = meshPrograms_[k];
    if (mp.program) return &mp;
    if (meshLinkFailed_[k]) return nullptr;
    // The defines must follow the version line and precede the body whose #if blocks they steer.
    // Both stages receive the same set, which keeps the vertex outputs and fragment inputs of a
    // variant in step.
    const std::string defines = std::string(glslPrefix_) + ((k & kMeshTextured) ? "#define MESH_TEXTURED\n" : "") +
                                ((k & kMeshPerspective) ? "#define MESH_PERSPECTIVE\n" : "") +
                                ((k & kMeshBones) ? "#define MESH_BONES\n" : "") +
                                ((k & kMeshBlend) ? "#define MESH_BLEND\n" : "") +
                                ((k & kMeshUnlit) ? "#define MESH_UNLIT\n" : "");
    unsigned m = LinkProgram(defines.c_str(), kMeshVs, kMeshFs);
    // A program that links but reads an input with the wrong type is treated just like one that
    // failed to link.
    if (m && !MeshInputsMatchFeeds(m)) {
        glDeleteProgram(m);
        m = 0;
    }
    if (!m) {
        meshLinkFailed_[k] = true;  // logged by Link; its draws are skipped from now on
        return nullptr;
    }
    // A uniform that a variant does not use has location -1, and GL ignores writes to -1. That
    // lets DrawMeshes set the same uniforms for the variants without asking which ones each has.
    auto loc = [m](const char* name) { return glGetUniformLocation(m, name); };
    mp.program = m;
    mp.model = loc("uModel");
    mp.view = loc("uView");
    mp.proj = loc("uProj");
    mp.normalMat = loc("uNormalMat");
    mp.bones = loc("uBones");
    mp.base = loc("uBase");
    mp.tex = loc("uTex");
    mp.lightDir = loc("uLightDir");
    mp.lightColor = loc("uLightColor");
    mp.ambient = loc("uAmbient");
    mp.rim = loc("uRim");
    return &mp;
}

// Links the sprite program on the first view that has sprites, so a game without them never pays
// for it. After one failure it keeps returning false, and DrawSprites then skips its work.
bool GLRenderer::SpriteProgramReady() {
    if (sprite_.program) return true;
    if (spriteLinkFailed_) return false;
    const unsigned s = LinkProgram(glslPrefix_, kSpriteVs, kSpriteFs);
    if (!s) {
        spriteLinkFailed_ = true;
        return false;
    }
    sprite_.program = s;
    sprite_.model = glGetUniformLocation(s, "uModel");
    sprite_.view = glGetUniformLocation(s, "uView");
    sprite_.proj = glGetUniformLocation(s, "uProj");
    sprite_.uvRect = glGetUniformLocation(s, "uUvRect");
    sprite_.tint = glGetUniformLocation(s, "uTint");
    sprite_.tex = glGetUniformLocation(s, "uTex");
    return true;
}

// Sets up what the frames share: the first programs, the constant vertex attributes, the white
// texture, the sprite quad and the empty UI buffers. Returns false when one of the shaders linked
// here cannot be built, before any of the buffers exist.
bool GLRenderer::Init(bool gles) {
    glslPrefix_ = gles ? kGlesPrefix : kDesktopPrefix;
    // The UI program and the plain mesh variant (the levels' one) are linked now, so a driver
    // that cannot build the shaders is found at start; the other variants and the sprite
    // program when first drawn.
    ui_.program = LinkProgram(glslPrefix_, kUiVs, kUiFs);
    if (!ui_.program || !MeshVariant(0)) return false;
    ui_.screen = glGetUniformLocation(ui_.program, "uScreen");
    ui_.tex = glGetUniformLocation(ui_.program, "uTex");
    ui_.textured = glGetUniformLocation(ui_.program, "uTextured");

    // What the vertices of a mesh without a uv stream read for the uv, (0, 0), and one without bone
    // streams for bone indices and weights: bone 0 at weight 1.
    glVertexAttrib2f(2, 0.0f, 0.0f);
    // The integer form is needed because the shader reads this attribute as uvec4. These constant
    // values belong to the context and not to a vertex array, so setting them once serves the
    // meshes that leave the attribute disabled. Code that changes them later would change how
    // those meshes are drawn.
    glVertexAttribI4ui(kBoneLocation, 0u, 0u, 0u, 0u);
    glVertexAttrib4f(5, 1.0f, 0.0f, 0.0f, 0.0f);

    // One white texel stands in for a missing texture. Its GL name also serves as a marker: the
    // mesh and UI passes compare against white_ to pick the untextured path.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // A unit square centred on the origin, listed counter-clockwise so that DrawSprites can draw
    // it as a fan of two triangles. A sprite's size comes from its model matrix alone.
    const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenVertexArrays(1, &spriteVao_);
    glBindVertexArray(spriteVao_);
    glGenBuffers(1, &spriteVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    glGenVertexArrays(1, &uiVao_);
    glBindVertexArray(uiVao_);
    glGenBuffers(1, &uiVbo_);
    glGenBuffers(1, &uiEbo_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiEbo_);
    const GLsizei stride = sizeof(UiVertex);
    // Component counts of the UI shader's inputs, in location order: position, local, half size,
    // radius with outline width, uv, fill, outline colour. The offsets are running sums, so
    // UiVertex must hold its floats in this order without gaps; the fill, for example, starts
    // after ten floats, at byte 40.
    const int sizes[7] = {2, 2, 2, 2, 2, 4, 4};
    size_t offset = 0;
    for (unsigned i = 0; i < 7; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset));
        offset += size_t(sizes[i]) * sizeof(float);
    }
    // The vertex array remembers the element buffer bound while it is current. Unbinding it here
    // keeps later index buffer binds from replacing the UI's own.
    glBindVertexArray(0);
    // Room for 1024 quads of four vertices before the list has to grow.
    uiVertices_.reserve(4 * 1024);
    Log::Info(std::string("RENDER: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) +
              ", " + reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return true;
}

// The GL context must still be current. Mesh buffers are deleted from the user table and not mesh
// by mesh, because meshes made by CreateMeshSharing hold the same buffers as their base.
GLRenderer::~GLRenderer() {
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.name);
    for (auto& [id, m] : meshes_) glDeleteVertexArrays(1, &m.vao);
    for (auto& [buffer, users] : bufferUsers_) glDeleteBuffers(1, &buffer);
    if (white_) glDeleteTextures(1, &white_);
    if (spriteVao_) glDeleteVertexArrays(1, &spriteVao_);
    if (spriteVbo_) glDeleteBuffers(1, &spriteVbo_);
    if (uiVao_) glDeleteVertexArrays(1, &uiVao_);
    if (uiVbo_) glDeleteBuffers(1, &uiVbo_);
    if (uiEbo_) glDeleteBuffers(1, &uiEbo_);
    for (const MeshProgram& mp : meshPrograms_)
        if (mp.program) glDeleteProgram(mp.program);
    for (unsigned p : {sprite_.program, ui_.program})
        if (p) glDeleteProgram(p);
}

// Takes tightly packed RGBA rows and returns a new id, or 0 for an empty size; drawing with id 0
// gives white. Null pixels reserve the storage with undefined contents and count as not opaque.
// Clamping at the edges keeps linear filtering from mixing in texels of the opposite side.
TextureId GLRenderer::CreateTexture(int width, int height, const std::uint8_t* rgba) {
    if (width <= 0 || height <= 0) {
        Log::Warning("RENDER: texture size must be positive");
        return 0;
    }
    GLTexture t{0, width, height, Opaque(rgba, width, height)};
    glGenTextures(1, &t.name);
    glBindTexture(GL_TEXTURE_2D, t.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    TextureId id = nextTexture_++;
    textures_[id] = t;
    return id;
}

// The id stays valid, so materials and sprites that use it show the new pixels. An equal size
// overwrites the existing storage; another size allocates it afresh and records the new measures
// for TextureSize.
void GLRenderer::UpdateTexture(TextureId id, int width, int height, const std::uint8_t* rgba) {
    auto it = textures_.find(id);
    if (it == textures_.end() || width <= 0 || height <= 0) {
        Log::Warning("RENDER: UpdateTexture on an unknown texture or with an empty size");
        return;
    }
    glBindTexture(GL_TEXTURE_2D, it->second.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The flag must follow the pixels: it decides whether meshes with this texture are drawn in
    // the opaque or the blended pass.
    it->second.opaque = Opaque(rgba, width, height);
    if (width == it->second.width && height == it->second.height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        it->second.width = width;
        it->second.height = height;
    }
}

// An unknown id is ignored, so destroying twice does nothing. Draws that still name the id
// afterwards fall back to white through TextureOrWhite.
void GLRenderer::DestroyTexture(TextureId id) {
    auto it = textures_.find(id);
    if (it == textures_.end()) return;
    glDeleteTextures(1, &it->second.name);
    textures_.erase(it);
}

// Gives (0, 0) for an unknown id, a size no live texture has, since creating and updating both
// refuse empty sizes.
glm::ivec2 GLRenderer::TextureSize(TextureId id) const {
    auto it = textures_.find(id);
    return it == textures_.end() ? glm::ivec2(0) : glm::ivec2(it->second.width, it->second.height);
}

// Looks at the alpha bytes alone, at offsets 3, 7, 11 and so on, and stops at the first that is
// not 255. Without pixels the answer is false: a texture of unknown content goes to the blended
// pass, which is slower but right for either case.
bool GLRenderer::Opaque(const std::uint8_t* rgba, int width, int height) {
    if (!rgba) return false;
    const size_t n = size_t(width) * size_t(height) * 4;
    for (size_t i = 3; i < n; i += 4)
        if (rgba[i] != 255) return false;
    return true;
}

// Packs the separate streams into one interleaved buffer, fixes up and reorders the indices,
// measures the bounds used for culling and records it all in a vertex array. Streams shorter than
// the positions are filled in: normals with (0, 1, 0), colours with white, uvs with (0, 0). Bones
// count only when both indices and weights cover every vertex. Returns 0 when there are no
// positions.
MeshId GLRenderer::CreateMesh(const MeshData& data) {
    size_t n = data.positions.size();
    if (n == 0) {
        Log::Warning("RENDER: CreateMesh needs at least one position");
        return 0;
    }
    // Meshes without bone streams carry none on the GPU and meshes under 65,536 vertices take 16-bit
    // indices: llvmpipe keeps every buffer in host memory, so this is the driver's copy halved.
    const bool skinned = data.boneIndices.size() == n && data.boneWeights.size() == n;
    const VertexLayout layout(!data.uvs.empty(), skinned);
    const size_t stride = layout.stride;
    std::vector<std::uint8_t> vertices(n * stride);
    GLMesh m;
    for (size_t i = 0; i < n; ++i) {
        const glm::vec3 normal = i < data.normals.size() ? data.normals[i] : glm::vec3(0, 1, 0);
        const glm::vec4 color = i < data.colors.size() ? data.colors[i] : glm::vec4(1);
        // A single vertex with alpha below 1 makes the whole mesh see-through: it keeps its
        // triangle order below and is drawn in the blended pass.
        m.opaque = m.opaque && color.a >= 1.0f;
        std::uint8_t* at = vertices.data() + i * stride;
        std::memcpy(at, &data.positions[i], sizeof(glm::vec3));
        std::memcpy(at + layout.normal, &normal, sizeof normal);
        if (layout.uv) {
            const glm::vec2 uv = i < data.uvs.size() ? data.uvs[i] : glm::vec2(0);
            std::memcpy(at + layout.uvAt, &uv, sizeof uv);
        }
        std::memcpy(at + layout.color, &color, sizeof color);
        if (skinned) {
            // An index out of range would wrap when narrowed to a byte and name some other bone;
            // clamping pins it to the nearest valid one.
            const glm::ivec4 b = glm::clamp(data.boneIndices[i], 0, kMaxBones - 1);
            const std::uint8_t bones[4] = {std::uint8_t(b[0]), std::uint8_t(b[1]), std::uint8_t(b[2]),
                                           std::uint8_t(b[3])};
            std::memcpy(at + layout.bones, bones, sizeof bones);
            const glm::vec4& w = data.boneWeights[i];
            std::memcpy(at + layout.weights, &w, sizeof w);
            // The mesh stays rigid only while each vertex hangs on its first bone with full
            // weight. DrawMeshes then uses the variant that reads one bone matrix, which would
            // misplace vertices whose weights are spread.
            m.rigid = m.rigid && w == glm::vec4(1, 0, 0, 0);
        }
    }
    // Without indices the vertices are taken in order, three to a triangle.
    const size_t indexCount = data.indices.empty() ? n : data.indices.size();
    // With 65536 vertices the highest index is 65535, the last value 16 bits can hold.
    const bool shortIndices = n <= 65536;
    const size_t indexSize = shortIndices ? sizeof(std::uint16_t) : sizeof(std::uint32_t);
    std::vector<std::uint32_t> order(indexCount);
    for (size_t k = 0; k < indexCount; ++k) {
        std::uint32_t i = data.indices.empty() ? std::uint32_t(k) : data.indices[k];
        order[k] = i < n ? i : 0;  // a bad index would read outside the buffer
    }
    // Triangles in vertex-cache order: a vertex shared by neighbouring triangles is shaded once
    // while it is still in the post-transform cache, instead of again for each triangle that
    // uses it (the procedural builders emit strips of quads ring by ring, the models' exporters
    // their own order). The triangles themselves, and so what each draws, are unchanged.
    // A mesh with see-through vertices keeps its own order: blended triangles of one mesh
    // cover each other in the order they are drawn.
    if (m.opaque && indexCount % 3 == 0 && indexCount >= 6) {
        // Reordering needs whole triangles, and at least two of them to have anything to reorder.
        std::vector<std::uint32_t> cached(indexCount);
        meshopt_optimizeVertexCache(cached.data(), order.data(), indexCount, n);
        order.swap(cached);
    }
    // The indices are worked on as 32-bit values up to here and narrowed only now, once they are
    // known to lie below n.
    std::vector<std::uint8_t> indices(indexCount * indexSize);
    for (size_t k = 0; k < indexCount; ++k) {
        const std::uint32_t i = order[k];
        if (shortIndices) {
            const auto s16 = std::uint16_t(i);
            std::memcpy(indices.data() + k * indexSize, &s16, indexSize);
        } else {
            std::memcpy(indices.data() + k * indexSize, &i, indexSize);
        }
    }

    m.indexCount = int(indexCount);
    m.vertexCount = int(n);
    m.indexType = shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    // Bounds in the mesh's own space; the first position exists because an empty mesh was refused
    // above. The radius is half the box's diagonal: a box of 2 by 2 by 1 has a diagonal of 3 and a
    // radius of 1.5. DrawMeshes tests the sphere first and then the tighter box.
    glm::vec3 lo(data.positions[0]), hi(data.positions[0]);
    for (const glm::vec3& p : data.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    m.centre = (lo + hi) * 0.5f;
    m.half = (hi - lo) * 0.5f;
    m.radius = glm::length(hi - lo) * 0.5f;
    glGenVertexArrays(1, &m.vao);
    // Bound before the buffers and pointers are set, since the vertex array records the element
    // buffer and each attribute's source. Drawing later needs only this one bind.
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size()), vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size()), indices.data(), GL_STATIC_DRAW);
    const auto gstride = GLsizei(stride);
    auto attrib = [&](unsigned i, int size, size_t offset) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, size, GL_FLOAT, GL_FALSE, gstride,
                              reinterpret_cast<const void*>(offset));
    };
    attrib(0, 3, 0);
    attrib(1, 3, layout.normal);
    if (layout.uv) attrib(2, 2, layout.uvAt);  // else attribute 2 reads its constant (0, 0)
    attrib(3, 4, layout.color);
    if (skinned) {
        glEnableVertexAttribArray(kBoneLocation);
        glVertexAttribIPointer(kBoneLocation, 4, kBoneIndexType, gstride, reinterpret_cast<const void*>(layout.bones));
        attrib(5, 4, layout.weights);
    }  // else attributes 4 and 5 read their constant values (set in Init)
    glBindVertexArray(0);
    // streams names the buffer that holds the uvs, colours and bones. For a mesh made here it is
    // the mesh's own vertex buffer; a mesh sharing it keeps this name while its vbo differs.
    m.streams = m.vbo;
    m.hasUv = layout.uv;
    m.skinned = skinned;
    // Each buffer is counted once here, to be matched by one ReleaseBuffer in DestroyMesh. The
    // vertex buffer is not counted again under its second name, streams.
    RetainBuffer(m.vbo);
    RetainBuffer(m.ebo);
    MeshId id = nextMesh_++;
    meshes_[id] = m;
    return id;
}

// Makes a second shape of an existing mesh, with its own positions and normals. Indices, uvs,
// colours and bones come from the base; those in data are ignored. The vertex counts must be
// equal, because the base's indices and streams are applied to the new vertices one for one.
// Returns 0 if the base is gone or the counts differ.
MeshId GLRenderer::CreateMeshSharing(const MeshData& data, MeshId baseId) {
    auto found = meshes_.find(baseId);
    const size_t n = data.positions.size();
    if (found == meshes_.end() || n == 0 || n != size_t(found->second.vertexCount)) {
        Log::Warning("RENDER: a shared mesh needs a live base with as many vertices");
        return 0;
    }
    const GLMesh base = found->second;
    // Only positions and normals are this mesh's own (24 bytes a vertex instead of the base's
    // 48 or more); the rest is read from the base's buffers.
    std::vector<glm::vec3> vertices(n * 2);
    // Position and normal alternate, so vertex i takes elements 2i and 2i + 1 and the stride is 24
    // bytes. As in CreateMesh, a missing normal points up.
    for (size_t i = 0; i < n; ++i) {
        vertices[2 * i] = data.positions[i];
        vertices[2 * i + 1] = i < data.normals.size() ? data.normals[i] : glm::vec3(0, 1, 0);
    }
    // Starting from a copy of the base carries over the index count and type, the opaque and rigid
    // flags, and the names of the shared index and stream buffers. The vertex array and vertex
    // buffer are replaced below.
    GLMesh m = base;
    glm::vec3 lo(data.positions[0]), hi(data.positions[0]);
    for (const glm::vec3& p : data.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    m.centre = (lo + hi) * 0.5f;
    m.radius = glm::length(hi - lo) * 0.5f;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(glm::vec3)), vertices.data(), GL_STATIC_DRAW);
    constexpr GLsizei own = 2 * sizeof(glm::vec3);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, own, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, own, reinterpret_cast<const void*>(sizeof(glm::vec3)));
    const VertexLayout layout(base.hasUv, base.skinned);
    const auto stride = GLsizei(layout.stride);
    // An attribute pointer takes whichever array buffer is bound when it is set. Attributes 0 and
    // 1 already point at the new buffer; from here on they point into the base's streams, with the
    // base's stride. Using streams and not vbo also lets a base be a sharing mesh itself, whose
    // vbo holds no colours or uvs.
    glBindBuffer(GL_ARRAY_BUFFER, base.streams);
    auto attrib = [&](unsigned i, int size, size_t offset) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
    };
    if (layout.uv) attrib(2, 2, layout.uvAt);
    attrib(3, 4, layout.color);
    if (base.skinned) {
        glEnableVertexAttribArray(kBoneLocation);
        glVertexAttribIPointer(kBoneLocation, 4, kBoneIndexType, stride, reinterpret_cast<const void*>(layout.bones));
        attrib(5, 4, layout.weights);
    }
    // Must happen while the new vertex array is bound, or the mesh would have no indices to draw
    // with.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, base.ebo);
    glBindVertexArray(0);
    // Three buffers are in use here, two of them borrowed. Counting the borrowed ones lets the
    // base be destroyed first: they stay until the last mesh that reads them goes.
    RetainBuffer(m.vbo);
    RetainBuffer(m.ebo);
    RetainBuffer(m.streams);
    MeshId id = nextMesh_++;
    meshes_[id] = m;
    return id;
}

// Gives up one use of a buffer and deletes it with the last one. With a base and one sharing mesh,
// the base's vertex buffer has two uses: destroying either leaves one, destroying both frees it.
void GLRenderer::ReleaseBuffer(unsigned buffer) {
    auto it = bufferUsers_.find(buffer);
    if (it == bufferUsers_.end()) return;
    if (--it->second > 0) return;
    glDeleteBuffers(1, &buffer);
    bufferUsers_.erase(it);
}

void GLRenderer::DestroyMesh(MeshId id) {
    auto it = meshes_.find(id);
    if (it == meshes_.end()) return;
    const GLMesh& m = it->second;
    glDeleteVertexArrays(1, &m.vao);
    ReleaseBuffer(m.vbo);
    ReleaseBuffer(m.ebo);
    // A mesh that owns its streams counted that buffer once, as its vbo. Releasing it a second
    // time here could delete it while sharing meshes still read it.
    if (m.streams != m.vbo) ReleaseBuffer(m.streams);
    meshes_.erase(it);
}

// Resolves an id to a GL name that can be bound in any case: id 0 and ids of destroyed textures
// both give the white texel, so a stale id changes how a draw looks but does not drop it.
unsigned GLRenderer::TextureOrWhite(TextureId id) const {
    if (id == 0) return white_;
    auto it = textures_.find(id);
    return it == textures_.end() ? white_ : it->second.name;
}

// Draws one whole frame: clear, then each view with its meshes before its sprites, then the UI
// over everything. The passes set the GL state they need, since the pass before may have left it
// changed. The compiler is released last, as new variants may still be linked during the draws.
void GLRenderer::Submit(const DrawList& list, RenderStats& stats) {
    BeginProbe();
    frameW_ = list.width;
    frameH_ = list.height;
    glViewport(0, 0, list.width, list.height);
    // Clearing obeys the scissor and the depth mask, so both are opened first; otherwise part of
    // the last frame could survive.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(list.clear.r, list.clear.g, list.clear.b, list.clear.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    for (const View& view : list.views) {
        const Rect& vp = view.viewport;
        if (vp.w > 0 && vp.h > 0) {
            // View rectangles count y from the top, GL from the bottom. In a frame 600 high, a
            // view at y = 0 with height 200 gets y = 400.
            int y = int(float(list.height) - (vp.y + vp.h));
            glViewport(int(vp.x), y, int(vp.w), int(vp.h));
            glEnable(GL_SCISSOR_TEST);
            glScissor(int(vp.x), y, int(vp.w), int(vp.h));
        } else {
            glViewport(0, 0, list.width, list.height);
            glDisable(GL_SCISSOR_TEST);
        }
        glDepthMask(GL_TRUE);
        // Each view starts with fresh depth, so a later view draws over an earlier one whatever
        // their distances. With a viewport set, the scissor confines this clear to the view's own
        // area.
        glClear(GL_DEPTH_BUFFER_BIT);
        DrawMeshes(list, view, stats);
        DrawSprites(list, view, stats);
    }
    glViewport(0, 0, list.width, list.height);
    glDisable(GL_SCISSOR_TEST);
    DrawUiPass(list, stats);
    glBindVertexArray(0);
    EndProbe();
    ReleaseCompilerIfUsed();
    lastStats_ = stats;
}

// KEMORA_DRAW_FRAGMENTS=N: frame N (counted from the first submitted) is drawn with a fragment
// count around every draw call, written to stderr one line a draw, largest first (a profiling aid).
#ifdef __EMSCRIPTEN__
// WebGL has no pipeline statistics: the browser build never probes.
void GLRenderer::BeginProbe() {
    ++submitted_;
    probeFrame_ = -1;
}
void GLRenderer::Probe(bool, const char*) {}
void GLRenderer::EndProbe() {}
#else
// probeFrame_ is 0 until the environment has been read, then the chosen frame or -1 for none. Text
// that is not a number reads as 0 and is raised to frame 1. The frame counter goes up in either
// case, so the numbering does not depend on probing.
void GLRenderer::BeginProbe() {
    ++submitted_;
    probing_ = false;
    if (probeFrame_ == 0) {
        const char* env = std::getenv("KEMORA_DRAW_FRAGMENTS");
        probeFrame_ = env ? std::max(1L, std::atol(env)) : -1;
    }
    // A request through probeNext_ holds for one frame and is used up here, even where the driver
    // lacks the query extension.
    const bool next = probeNext_;
    probeNext_ = false;
    if ((submitted_ != probeFrame_ && !next) || !epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query"))
        return;
    probing_ = true;
    probes_.clear();
}

// Called in pairs around a single draw, true before and false after; queries of one kind cannot
// overlap, so pairs must not nest. Outside a probed frame both calls return at once, and the
// closing one may pass null because its text is not read.
void GLRenderer::Probe(bool begin, const char* what) {
    if (!probing_) return;
    if (begin) {
        Probed p;
        glGenQueries(1, &p.query);
        p.what = what;
        glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, p.query);
        probes_.push_back(std::move(p));
    } else {
        glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    }
}

void GLRenderer::EndProbe() {
    if (!probing_) return;
    probing_ = false;
    std::uint64_t total = 0;
    for (Probed& p : probes_) {
        GLuint64 n = 0;
        // Asking for the result waits until the GPU has finished the draw, so a probed frame is
        // slow and its timing says nothing about normal ones.
        glGetQueryObjectui64v(p.query, GL_QUERY_RESULT, &n);
        glDeleteQueries(1, &p.query);
        p.fragments = n;
        total += n;
    }
    std::stable_sort(probes_.begin(), probes_.end(),
                     [](const Probed& a, const Probed& b) { return a.fragments > b.fragments; });
    // Counts are shown as multiples of the frame's area: 1.000 means as many fragments as there
    // are pixels. The lower limit of 1 avoids dividing by zero for an empty frame.
    const double screen = double(std::max(1, frameW_ * frameH_));
    char line[96];
    std::snprintf(line, sizeof line, "RENDER: frame %ld: %zu draws, %.3f x screen", submitted_,
                  probes_.size(), double(total) / screen);
    std::fprintf(stderr, "%s\n", line);
    for (const Probed& p : probes_)
        std::fprintf(stderr, "RENDER:   %.4f x screen  %s\n", double(p.fragments) / screen, p.what.c_str());
}
#endif

// Works in three steps: drop the meshes outside the view, sort the rest into an opaque and a
// see-through list, then draw the two lists with different blend and culling state. The lists hold
// a depth and an index into the view's draws, so sorting never moves the draws themselves.
void GLRenderer::DrawMeshes(const DrawList& list, const View& view, RenderStats& stats) {
    if (view.meshCount == 0) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // A mirrored view (left-handed world, negative determinant) turns the winding around; the
    // two-sided lighting reads gl_FrontFacing, so front faces must follow it.
    glFrontFace(glm::determinant(glm::mat3(view.camera.view)) < 0.0f ? GL_CW : GL_CCW);
    // The shader's normals are in view space, so the light is turned into it too. The 3 by 3 part
    // leaves out the camera's position, which must not affect a direction.
    const glm::vec3 lightView = glm::mat3(view.camera.view) * view.light.direction;
    // The last element of a projection matrix is 1 when it is orthographic and 0 when it is a
    // perspective one.
    const int perspective = view.camera.projection[3][3] == 1.0f ? 0 : kMeshPerspective;
    // The view's uniforms go to a variant the first time one of this view's draws uses it.
    bool primed[kMeshVariants] = {};
    int current = -1;
    // Makes variant k current and returns it, or null if it cannot be built. Uniform values belong
    // to a program, so each variant needs the view's set once; primed is local to this call, and
    // the next view therefore sends its own. The program has to be bound before the uniforms, as
    // they go to the current one.
    auto use = [&](int k) -> const MeshProgram* {
        const MeshProgram* variant = MeshVariant(k);
        if (!variant) return nullptr;
        const MeshProgram& mp = *variant;
        if (k != current) glUseProgram(mp.program);
        current = k;
        if (!primed[k]) {
            primed[k] = true;
            glUniformMatrix4fv(mp.view, 1, GL_FALSE, glm::value_ptr(view.camera.view));
            glUniformMatrix4fv(mp.proj, 1, GL_FALSE, glm::value_ptr(view.camera.projection));
            glUniform3fv(mp.lightDir, 1, glm::value_ptr(lightView));
            glUniform3f(mp.lightColor, view.light.color.r, view.light.color.g, view.light.color.b);
            glUniform3f(mp.ambient, view.light.ambient.r, view.light.ambient.g, view.light.ambient.b);
            glUniform1i(mp.tex, 0);
        }
        return &mp;
    };
    if (probing_)
        std::fprintf(stderr, "RENDER: view from %.2f %.2f %.2f, projection y scale %.4f, forward %.3f %.3f %.3f\n",
                     view.camera.position.x, view.camera.position.y, view.camera.position.z,
                     view.camera.projection[1][1], -view.camera.view[0][2], -view.camera.view[1][2],
                     -view.camera.view[2][2]);
    // Opaque meshes near to far with blending off: the depth test then rejects what they
    // cover before it is shaded. See-through ones (material, vertex or texture alpha) after
    // them, far to near, blended. Ties keep the order they were submitted in.
    opaqueOrder_.clear();
    blendOrder_.clear();
    // A mesh wholly outside the view is not sent at all (a level's stage while it is moved
    // out of sight under the runner): planes of the view volume, from the view-projection.
    const glm::mat4 vp = view.camera.projection * view.camera.view;
    // A point is inside when its clip x, y and z all lie between -w and w. Each pair below is
    // therefore w + row and w - row: left and right, bottom and top, near and far. glm stores
    // columns, so row k is gathered from element k of the four columns.
    glm::vec4 planes[6];
    for (int k = 0; k < 3; ++k) {
        const glm::vec4 row(vp[0][k], vp[1][k], vp[2][k], vp[3][k]);
        const glm::vec4 w(vp[0][3], vp[1][3], vp[2][3], vp[3][3]);
        planes[2 * k] = w + row;
        planes[2 * k + 1] = w - row;
    }
    // With normals of length 1, the plane equation gives a real distance that can be compared with
    // a radius.
    for (glm::vec4& p : planes) p /= std::max(1e-12f, glm::length(glm::vec3(p)));
    for (std::uint32_t i = 0; i < view.meshCount; ++i) {
        const MeshDraw& d = list.meshes[view.firstMesh + i];
        auto it = meshes_.find(d.mesh);
        if (it == meshes_.end()) continue;
        const glm::mat4& place = d.boneCount > 0 ? list.bones[d.firstBone] : d.model;
        const glm::vec3 centre(place * glm::vec4(it->second.centre, 1.0f));
        // The sphere scaled with the placement; a skinned mesh's other bones may carry parts
        // of it away from its first bone's place, so its sphere is taken twice as large.
        const float scale = std::max({glm::length(glm::vec3(place[0])), glm::length(glm::vec3(place[1])),
                                      glm::length(glm::vec3(place[2]))});
        // A mesh of radius 1.5 scaled by 2 gets a radius of 3, or 6 with bones, plus a little
        // slack so that rounding does not drop one that just touches the view.
        const float radius = it->second.radius * scale * (d.boneCount > 0 ? 2.0f : 1.0f) + 1e-3f;
        bool outside = false;
        // Behind one plane is enough to be outside. The test errs towards drawing: a sphere near a
        // corner of the view can pass all six planes and still show nothing.
        for (const glm::vec4& p : planes) outside = outside || glm::dot(glm::vec3(p), centre) + p.w < -radius;
        // A rigid mesh's own box, placed, is a closer bound than its sphere: a long, thin piece
        // (a wire, a branch, a band of ground) whose sphere reaches into the view while the piece
        // lies beside it draws no fragment and is not sent. A box wholly behind any one plane
        // is outside. (A skinned mesh's box moves with its bones: it keeps the sphere.)
        if (!outside && d.boneCount == 0) {
            const GLMesh& g = it->second;
            for (const glm::vec4& p : planes) {
                // The box's extent along the plane's normal, from its placed axes.
                const glm::vec3 n(p);
                // Each placed axis adds its share towards the plane. A thin box with half sizes 2,
                // 0.1 and 0.1 reaches only 0.1 towards a plane facing its y axis, while its sphere
                // reaches about 2.
                const float reach = std::abs(glm::dot(n, glm::vec3(place[0]))) * g.half.x +
                                    std::abs(glm::dot(n, glm::vec3(place[1]))) * g.half.y +
                                    std::abs(glm::dot(n, glm::vec3(place[2]))) * g.half.z;
                if (glm::dot(n, centre) + p.w < -reach - 1e-4f) {
                    outside = true;
                    break;
                }
            }
        }
        if (outside) continue;
        // The camera looks along -z, so the sign is turned to make depth grow with distance. It is
        // taken at the middle of the bounds: sorting is by mesh, not by triangle.
        const float depth = -(view.camera.view * glm::vec4(centre, 1.0f)).z;
        // Base colour, vertices and texture must all be free of transparency. One see-through part
        // puts the draw in the blended list, because blending is off for the opaque one.
        bool opaque = d.material.baseColor.a >= 1.0f && it->second.opaque;
        if (opaque && d.material.texture != 0) {
            auto t = textures_.find(d.material.texture);
            opaque = t == textures_.end() || t->second.opaque;  // an unknown texture draws white
        }
        (opaque ? opaqueOrder_ : blendOrder_).push_back({depth, i});
    }
    StableSort(opaqueOrder_, orderScratch_, [](const MeshOrder& a, const MeshOrder& b) { return a.depth < b.depth; });
    StableSort(blendOrder_, orderScratch_, [](const MeshOrder& a, const MeshOrder& b) { return a.depth > b.depth; });
    // Draws one entry of either list. A variant that failed to link leaves the mesh out and the
    // frame goes on.
    auto draw = [&](const MeshOrder& o) {
        const MeshDraw& d = list.meshes[view.firstMesh + o.index];
        // The lookup cannot miss: entries were listed only for meshes found above, and none is
        // destroyed in between.
        const GLMesh& mesh = meshes_.find(d.mesh)->second;
        const Material& mat = d.material;
        const unsigned texture = TextureOrWhite(mat.texture);
        // An unlit mesh's colour does not depend on the view, so both projections share one variant.
        const int bones = d.boneCount == 0 ? 0 : mesh.rigid ? kMeshBones : kMeshBones | kMeshBlend;
        // A lit, textured, rigid character in a perspective view, for instance, takes the
        // perspective, textured and one-bone bits. Comparing with white_ rather than the id sends
        // unknown textures down the untextured path as well.
        const int variantIndex = (mat.unlit ? kMeshUnlit : perspective) |
                                 (texture != white_ ? kMeshTextured : 0) | bones;
        const MeshProgram* variant = use(variantIndex);
        if (!variant) return;
        const MeshProgram& mp = *variant;
        glUniformMatrix4fv(mp.model, 1, GL_FALSE, glm::value_ptr(d.model));
        if (!mat.unlit) {  // the unlit variant has no normals to turn
            // The inverse transpose keeps normals at right angles to their surface when the model
            // is scaled unevenly; the plain matrix would tilt them.
            const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(view.camera.view * d.model)));
            glUniformMatrix3fv(mp.normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
        }
        if (d.boneCount > 0)
            glUniformMatrix4fv(mp.bones, GLsizei(d.boneCount), GL_FALSE, glm::value_ptr(list.bones[d.firstBone]));
        glUniform4f(mp.base, mat.baseColor.r, mat.baseColor.g, mat.baseColor.b, mat.baseColor.a);
        glUniform1f(mp.rim, mat.rim);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindVertexArray(mesh.vao);
        if (probing_) {
            const glm::vec3 c(d.boneCount > 0 ? list.bones[d.firstBone] * glm::vec4(mesh.centre, 1.0f)
                                              : d.model * glm::vec4(mesh.centre, 1.0f));
            char what[160];
            std::snprintf(what, sizeof what,
                          "mesh %u (%d indices%s, %s) colour %.2f %.2f %.2f %.2f tex %u at %.2f %.2f %.2f",
                          d.mesh, mesh.indexCount, d.boneCount > 0 ? ", skinned" : "",
                          glIsEnabled(GL_BLEND) ? "blended" : "opaque", mat.baseColor.r, mat.baseColor.g,
                          mat.baseColor.b, mat.baseColor.a, mat.texture, c.x, c.y, c.z);
            Probe(true, what);
        }
        // The null pointer is offset 0 in the index buffer that the bound vertex array remembers.
        glDrawElements(GL_TRIANGLES, mesh.indexCount, mesh.indexType, nullptr);
        Probe(false, nullptr);
        ++stats.drawCalls;
        stats.triangles += mesh.indexCount / 3;
        (d.boneCount > 0 ? stats.skinnedTriangles : stats.meshTriangles) += mesh.indexCount / 3;
        // Counts the mesh's stored vertices once per draw, not the number of indices or of shader
        // runs.
        stats.vertices += mesh.vertexCount;
    };
    // Closed, opaque meshes never show their back faces, so culling saves that work. See-through
    // ones are drawn with both sides, since the far side can be seen through the near one.
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    for (const MeshOrder& o : opaqueOrder_) draw(o);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    for (const MeshOrder& o : blendOrder_) draw(o);
}

// Runs after the view's meshes and tests against their depth, so a mesh in front hides a sprite.
// Sprites write no depth and are not sorted here: where two overlap, the later one in the list
// covers the earlier.
void GLRenderer::DrawSprites(const DrawList& list, const View& view, RenderStats& stats) {
    if (view.spriteCount == 0 || !SpriteProgramReady()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);  // transparent quads must not hide each other's edges
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(sprite_.program);
    glUniformMatrix4fv(sprite_.view, 1, GL_FALSE, glm::value_ptr(view.camera.view));
    glUniformMatrix4fv(sprite_.proj, 1, GL_FALSE, glm::value_ptr(view.camera.projection));
    glUniform1i(sprite_.tex, 0);
    glBindVertexArray(spriteVao_);
    for (std::uint32_t i = 0; i < view.spriteCount; ++i) {
        const SpriteDraw& s = list.sprites[view.firstSprite + i];
        glUniformMatrix4fv(sprite_.model, 1, GL_FALSE, glm::value_ptr(s.model));
        // The tint and uv rectangle change with each sprite, so each is a draw call of its own
        // over the shared unit square.
        glUniform4f(sprite_.uvRect, s.uv.x, s.uv.y, s.uv.w, s.uv.h);
        glUniform4f(sprite_.tint, s.tint.r, s.tint.g, s.tint.b, s.tint.a);
        glBindTexture(GL_TEXTURE_2D, TextureOrWhite(s.texture));
        if (probing_) {
            char what[96];
            std::snprintf(what, sizeof what, "sprite tex %u at %.2f %.2f %.2f", s.texture, s.model[3].x,
                          s.model[3].y, s.model[3].z);
            Probe(true, what);
        }
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        Probe(false, nullptr);
        ++stats.drawCalls;
        stats.triangles += 2;
        stats.vertices += 4;
    }
    // Turned back on because clearing the depth buffer and drawing the meshes of a following view
    // both need depth writes.
    glDepthMask(GL_TRUE);
}

// Turns the UI list into one vertex buffer and draws it in list order without depth, so later
// quads cover earlier ones. Positions are in frame pixels, whatever the views above used.
void GLRenderer::DrawUiPass(const DrawList& list, RenderStats& stats) {
    if (list.ui.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui_.program);
    glUniform2f(ui_.screen, float(list.width), float(list.height));
    glUniform1i(ui_.tex, 0);
    glBindVertexArray(uiVao_);

    // Build every vertex once, then draw in batches that share a texture and a clip rectangle.
    // A quad that can colour no pixel is left out: one wholly off the frame or outside its clip
    // (a panel slid away, a list scrolled past) and one that is wholly transparent.
    uiVertices_.clear();
    uiKept_.clear();
    const float frameW = float(list.width), frameH = float(list.height);
    for (std::uint32_t at = 0; at < list.ui.size(); ++at) {
        const UiDraw& d = list.ui[at];
        const UiQuad& q = d.quad;
        float x0 = q.rect.x - 1.0f, y0 = q.rect.y - 1.0f;  // with the anti-aliased edge's pad
        float x1 = q.rect.x + q.rect.w + 1.0f, y1 = q.rect.y + q.rect.h + 1.0f;
        // The visible area starts as the whole frame and shrinks to the clip rectangle if there is
        // one; a negative clip index means none. A clip that misses the frame leaves an empty
        // area, and its quads are dropped.
        float cx0 = 0.0f, cy0 = 0.0f, cx1 = frameW, cy1 = frameH;
        if (d.clip >= 0) {
            const Rect& c = list.clips[size_t(d.clip)];
            cx0 = std::max(cx0, c.x);
            cy0 = std::max(cy0, c.y);
            cx1 = std::min(cx1, c.x + c.w);
            cy1 = std::min(cy1, c.y + c.h);
        }
        const bool seen = x1 > cx0 && y1 > cy0 && x0 < cx1 && y0 < cy1;
        // A clear fill is not enough to drop a quad: an outline with some width and alpha still
        // shows.
        const bool clear = q.fill.a <= 0.0f && (q.outlineWidth <= 0.0f || q.outline.a <= 0.0f);
        if (!seen || clear) continue;
        // Entry i of uiKept_ owns vertices 4i to 4i + 3. The batches below count in kept quads and
        // go through this list to reach the draw, so both lists must grow together.
        uiKept_.push_back(at);
        float hx = q.rect.w * 0.5f, hy = q.rect.h * 0.5f;
        float cx = q.rect.x + hx, cy = q.rect.y + hy;
        const float pad = 1.0f;  // room for the anti-aliased edge
        // Corners go top left, top right, bottom right, bottom left, as y runs down. The index
        // pattern 0 1 2, 0 2 3 below depends on this order.
        for (int corner = 0; corner < 4; ++corner) {
            float sx = (corner == 1 || corner == 2) ? 1.0f : -1.0f;
            float sy = corner >= 2 ? 1.0f : -1.0f;
            UiVertex v{};
            // The vertices lie one pixel outside the rectangle, while hx and hy keep its true half
            // size. The shader can thus fade the edge over the extra pixel.
            v.lx = sx * (hx + pad);
            v.ly = sy * (hy + pad);
            v.x = cx + v.lx;
            v.y = cy + v.ly;
            v.hx = hx;
            v.hy = hy;
            v.radius = q.radius;
            v.outline = q.outlineWidth;
            // The uv is extended to match the pad, so the image still meets the true edges. For a
            // quad 100 wide the left corner is at lx = -51, which gives fu = -0.01. A zero width
            // or height takes 0 instead of dividing by it.
            float fu = q.rect.w > 0 ? (v.lx + hx) / q.rect.w : 0.0f;
            float fv = q.rect.h > 0 ? (v.ly + hy) / q.rect.h : 0.0f;
            v.u = q.uv.x + fu * q.uv.w;
            v.v = q.uv.y + fv * q.uv.h;
            SetColor(v.fill, q.fill);
            SetColor(v.outlineColor, q.outline);
            uiVertices_.push_back(v);
        }
    }
    const size_t quads = uiKept_.size();
    if (quads == 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    // The buffer at least doubles when it is too small, so a slowly growing UI does not reallocate
    // every frame: with room for 100 quads, 120 make it 200, while 500 make it 500.
    if (quads > uiVboQuads_) {
        uiVboQuads_ = std::max(quads, uiVboQuads_ * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uiVboQuads_ * 4 * sizeof(UiVertex)), nullptr,
                     GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(uiVertices_.size() * sizeof(UiVertex)),
                    uiVertices_.data());
    // The index pattern is the same for any quads, so it is written again only when the room runs
    // out. The binding goes through uiVao_, which must be current here.
    if (quads > uiEboQuads_) {
        uiEboQuads_ = std::max(quads, uiEboQuads_ * 2);
        std::vector<std::uint32_t> idx;
        idx.reserve(uiEboQuads_ * 6);
        for (std::uint32_t i = 0; i < uiEboQuads_; ++i) {
            std::uint32_t b = i * 4;
            idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(std::uint32_t)),
                     idx.data(), GL_STATIC_DRAW);
    }

    size_t start = 0;
    // Joins neighbouring quads with the same texture and clip into one draw. Only neighbours are
    // joined: gathering equal ones from further on would change which quad covers which.
    while (start < quads) {
        const UiDraw& first = list.ui[uiKept_[start]];
        TextureId tex = first.quad.texture;
        int clip = first.clip;
        size_t end = start + 1;
        while (end < quads && list.ui[uiKept_[end]].quad.texture == tex && list.ui[uiKept_[end]].clip == clip) ++end;
        // Quads were only dropped when wholly outside their clip; the scissor cuts the ones that
        // cross its border. Its y is turned around as for the views.
        if (clip >= 0) {
            const Rect& c = list.clips[size_t(clip)];
            glEnable(GL_SCISSOR_TEST);
            glScissor(int(c.x), int(float(list.height) - (c.y + c.h)), int(c.w), int(c.h));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        const unsigned texture = TextureOrWhite(tex);
        // A texture that resolved to white is not sampled, so the quad shows its plain fill
        // colour.
        glUniform1i(ui_.textured, texture != white_ ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, texture);
        if (probing_) {
            const Rect& r = first.quad.rect;
            const Color& f = first.quad.fill;
            char what[160];
            std::snprintf(what, sizeof what,
                          "ui quads %zu..%zu tex %u clip %d, first %.0f,%.0f %.0fx%.0f fill %.2f %.2f %.2f %.2f",
                          start, end - 1, tex, clip, r.x, r.y, r.w, r.h, f.r, f.g, f.b, f.a);
            Probe(true, what);
        }
        // The offset is in bytes, with six 4-byte indices to a quad: a batch starting at quad 10
        // begins at byte 240.
        glDrawElements(GL_TRIANGLES, GLsizei((end - start) * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(start * 6 * sizeof(std::uint32_t)));
        Probe(false, nullptr);
        ++stats.drawCalls;
        stats.triangles += 2LL * static_cast<long long>(end - start);
        stats.vertices += 4LL * static_cast<long long>(end - start);
        start = end;
    }
    glDisable(GL_SCISSOR_TEST);
}

// Reads back an area the size of the last submitted frame from the current framebuffer, as RGBA
// rows from the top down. Returns false before the first Submit, or after one with an empty size,
// and then leaves the pixel vector as it was.
bool GLRenderer::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    width = frameW_;
    height = frameH_;
    if (width <= 0 || height <= 0) return false;
    std::vector<std::uint8_t> raw(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL rows run bottom to top; images run top to bottom.
    rgba.resize(raw.size());
    size_t row = size_t(width) * 4;
    // With three rows, image row 0 comes from GL row 2, row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[size_t(y) * row], &raw[size_t(height - 1 - y) * row], row);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the screen is opaque
    return true;
}

// Returns false when there is no frame to read; otherwise the result is the PNG writer's own.
bool GLRenderer::CaptureToPng(const std::string& path) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h)) {
        Log::Warning("RENDER: nothing rendered yet; capture after EndFrame");
        return false;
    }
    return WritePngRgba(path, w, h, rgba.data());
}

}  // namespace kemora
