// Renders a small scene in a real window (under Xvfb in CI), captures it to PNG and checks pixels
// where the UI panel, the lit 3D objects, the textured quad and the text must appear.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/platform/GLRenderer.h"
#include "engine/platform/PngWriter.h"
#include "engine/platform/TextRenderer.h"
#include "engine/platform/Window.h"

namespace kemora {
namespace {

struct Image {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    glm::ivec3 At(int x, int y) const {
        const std::uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
};

bool Near(glm::ivec3 a, glm::ivec3 b, int tolerance) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
           std::abs(a.z - b.z) <= tolerance;
}

class GLRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
        window_ = Window::Create({});
        ASSERT_NE(window_, nullptr);
        renderer_ = GLRenderer::Create(window_->isGles());
        ASSERT_NE(renderer_, nullptr);
    }
    Image CaptureAndRead(const std::string& name) {
        auto path = std::filesystem::temp_directory_path() / name;
        EXPECT_TRUE(renderer_->CaptureToPng(path.string()));
        Image img;
        EXPECT_TRUE(ReadPngRgba(path.string(), img.rgba, img.w, img.h));
        return img;
    }
    std::unique_ptr<Window> window_;
    std::unique_ptr<GLRenderer> renderer_;
};

const Color kBackground = Color::Hex(0x202838);
const glm::ivec3 kBackgroundPx{0x20, 0x28, 0x38};

TEST_F(GLRendererTest, SceneLandsWhereItWasDrawn) {
    int w = window_->drawableWidth(), h = window_->drawableHeight();
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);
    float aspect = float(w) / float(h);
    MeshId cube = renderer_->CreateMesh(MeshData::Cube(1.0f));
    MeshId sphere = renderer_->CreateMesh(MeshData::Sphere(0.5f));
    // A 2x2 checker texture: red, green / blue, white (rows top to bottom).
    const std::uint8_t checker[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    TextureId tex = renderer_->CreateTexture(2, 2, checker);

    renderer_->BeginFrame(w, h, kBackground);
    // Perspective view: a cube at the left of the screen.
    renderer_->SetCamera(Camera3D::Perspective(aspect, 50.0f, {0, 0, 6}, {0, 0, 0}));
    glm::mat4 cubeModel = glm::translate(glm::mat4(1), {-3.2f, 0.0f, 0.0f}) *
                          glm::rotate(glm::mat4(1), 0.6f, glm::vec3(1, 1, 0));
    renderer_->DrawMesh(cube, cubeModel, {Color::Hex(0x4090E0)});
    // Orthographic view (size 4): a sphere right of centre and a textured sprite below it.
    renderer_->SetCamera(Camera3D::Orthographic(aspect, 4.0f));
    renderer_->DrawMesh(sphere, glm::scale(glm::translate(glm::mat4(1), {3.0f, 1.5f, 0}), glm::vec3(2)),
                        {Color::Hex(0xF0C040)});
    SpriteDraw sprite;
    sprite.texture = tex;
    sprite.model = glm::scale(glm::translate(glm::mat4(1), {3.0f, -2.0f, 0}), glm::vec3(2.0f));
    renderer_->DrawSprite(sprite);
    // UI: a rounded pink panel with a white outline and a circle.
    renderer_->DrawUi(UiQuad::Rounded({440, 200, 400, 300}, Color::Hex(0xFF8FB8), 32, 4,
                                      Color::Hex(0xFFFFFF)));
    renderer_->DrawUi(UiQuad::Circle(640, 620, 40, Color::Hex(0x30C070)));
    // Vietnamese text, wrapped and centred inside the panel's upper half, with a coloured run.
    auto text = TextRenderer::Create(*renderer_);
    ASSERT_NE(text, nullptr);
    TextStyle style{.size = 30, .color = Color::Hex(0x3A1530), .align = TextAlign::Center,
                    .wrapWidth = 360};
    const Rect textBox{460, 220, 360, 150};
    text->Draw("Tuyết Nhi, Diễm My, An Nhiên — <color=#FFFFFF>Mới chơi</color>, Hành trình", style,
               textBox, VAlign::Middle);
    renderer_->EndFrame();
    Image img = CaptureAndRead("kemora_render_test.png");
    window_->Present();
    ASSERT_EQ(img.w, 1280);

    EXPECT_TRUE(Near(img.At(5, 5), kBackgroundPx, 2));
    EXPECT_TRUE(Near(img.At(640, 350), {0xFF, 0x8F, 0xB8}, 2)) << "panel fill";
    EXPECT_TRUE(Near(img.At(441, 350), {255, 255, 255}, 8)) << "panel outline";
    // The rounded corner leaves the very corner pixel as background.
    EXPECT_TRUE(Near(img.At(441, 201), kBackgroundPx, 8)) << "rounded corner";
    EXPECT_TRUE(Near(img.At(640, 620), {0x30, 0xC0, 0x70}, 2)) << "circle centre";
    EXPECT_TRUE(Near(img.At(640 + 38, 620 - 38), kBackgroundPx, 2)) << "outside circle";

    // Text: dark ink and white ink inside the text box, nothing of it below the box.
    int dark = 0, white = 0;
    for (int y = int(textBox.y); y < int(textBox.y + textBox.h); ++y)
        for (int x = int(textBox.x); x < int(textBox.x + textBox.w); ++x) {
            glm::ivec3 p = img.At(x, y);
            if (p.x < 0x80 && p.y < 0x50) ++dark;
            if (p.x > 250 && p.y > 250 && p.z > 250) ++white;
        }
    EXPECT_GT(dark, 1500) << "text ink in the box";
    EXPECT_GT(white, 150) << "the <color> run is white";
    for (int x = 460; x < 820; x += 3)
        ASSERT_TRUE(Near(img.At(x, 440), {0xFF, 0x8F, 0xB8}, 2)) << "no text below the box at " << x;

    // Cube: lit blue, not background, and its lit faces differ from each other.
    glm::ivec3 cubePx = img.At(int(w * 0.5f - 3.2f / (6 * std::tan(glm::radians(25.0f)) * aspect) * w * 0.5f), 360);
    EXPECT_GT(cubePx.z, cubePx.x + 40) << "cube is blue";
    // Sphere centre at ortho x=3 (of 7.11 half width), y=1.5 (of 4).
    int sx = int((1.0f + 3.0f / (4.0f * aspect)) * 0.5f * float(w));
    int sy = int((1.0f - 1.5f / 4.0f) * 0.5f * float(h));
    glm::ivec3 centre = img.At(sx, sy), edge = img.At(sx - 75, sy + 75);
    EXPECT_GT(centre.x, 150) << "sphere lit yellow";
    EXPECT_GT(centre.x, centre.z + 60);
    EXPECT_FALSE(Near(centre, edge, 10)) << "shading varies over the sphere";
    // Sprite spans ortho y -3..-1, x 2..4: top-left quarter red, bottom-right white.
    auto toPx = [&](float ox, float oy) {
        return glm::ivec2(int((1.0f + ox / (4.0f * aspect)) * 0.5f * float(w)),
                          int((1.0f - oy / 4.0f) * 0.5f * float(h)));
    };
    glm::ivec2 tl = toPx(2.5f, -1.5f), br = toPx(3.5f, -2.5f);
    EXPECT_TRUE(Near(img.At(tl.x, tl.y), {255, 0, 0}, 4)) << "sprite top-left texel (upright)";
    EXPECT_TRUE(Near(img.At(br.x, br.y), {255, 255, 255}, 4)) << "sprite bottom-right texel";
}

TEST_F(GLRendererTest, BonesMoveSkinnedVerticesAndClipsCutUi) {
    int w = window_->drawableWidth(), h = window_->drawableHeight();
    // A quad whose left half follows bone 0 and right half bone 1.
    MeshData quad = MeshData::Quad(2, 2);
    for (const glm::vec3& p : quad.positions) {
        quad.boneIndices.push_back({p.x < 0 ? 0 : 1, 0, 0, 0});
        quad.boneWeights.push_back({1, 0, 0, 0});
    }
    MeshId mesh = renderer_->CreateMesh(quad);
    const glm::mat4 bones[2] = {glm::translate(glm::mat4(1), {-4, 0, 0}), glm::mat4(1)};
    renderer_->BeginFrame(w, h, kBackground);
    renderer_->SetCamera(Camera3D::Orthographic(float(w) / float(h)));
    renderer_->DrawMesh(mesh, glm::mat4(1), {Color::Hex(0xFF0000), 0, 0, true}, bones);
    renderer_->PushClip({100, 600, 50, 50});
    renderer_->DrawUi(UiQuad::Filled({0, 560, 400, 160}, Color::Hex(0x00FF00)));
    renderer_->PopClip();
    renderer_->EndFrame();
    Image img = CaptureAndRead("kemora_skin_test.png");
    window_->Present();
    // Ortho size 4: one world unit is 90 px; the quad now spans x -5..1 at y -1..1.
    EXPECT_TRUE(Near(img.At(640 - 4 * 90, 360), {255, 0, 0}, 2)) << "stretched by bone 0";
    EXPECT_TRUE(Near(img.At(640 + 2 * 90, 360), kBackgroundPx, 2)) << "right edge stays at x = 1";
    EXPECT_TRUE(Near(img.At(120, 620), {0, 255, 0}, 2)) << "inside the clip";
    EXPECT_TRUE(Near(img.At(200, 620), kBackgroundPx, 2)) << "outside the clip";
}

// A mesh whose vertices mix two bones takes the blend between them; a mesh with bone streams
// drawn without bones stays where its model matrix puts it, whatever the draw before left in
// the bone array.
TEST_F(GLRendererTest, MixedWeightsBlendBonesAndAMeshDrawnWithoutBonesIgnoresTheLastBones) {
    int w = window_->drawableWidth(), h = window_->drawableHeight();
    auto quadOnBones = [](glm::vec4 leftWeights) {
        MeshData quad = MeshData::Quad(2, 2);
        for (const glm::vec3& p : quad.positions) {
            quad.boneIndices.push_back(p.x < 0 ? glm::ivec4(0, 1, 0, 0) : glm::ivec4(1, 0, 0, 0));
            quad.boneWeights.push_back(p.x < 0 ? leftWeights : glm::vec4(1, 0, 0, 0));
        }
        return quad;
    };
    MeshId rigid = renderer_->CreateMesh(quadOnBones({1, 0, 0, 0}));
    MeshId mixed = renderer_->CreateMesh(quadOnBones({0.5f, 0.5f, 0, 0}));
    const glm::mat4 bones[2] = {glm::translate(glm::mat4(1), {-4, 0, 0}), glm::translate(glm::mat4(1), {1, 0, 0})};
    const Material red{Color::Hex(0xFF0000), 0, 0, true};
    // World x to pixels at the ortho size 4 (90 px a unit), y up from the middle.
    auto px = [](float x, float y) { return glm::ivec2(640 + int(x * 90), 360 - int(y * 90)); };

    renderer_->BeginFrame(w, h, kBackground);
    renderer_->SetCamera(Camera3D::Orthographic(float(w) / float(h)));
    renderer_->DrawMesh(rigid, glm::mat4(1), red, bones);                              // y -1..1
    renderer_->DrawMesh(rigid, glm::translate(glm::mat4(1), {0, 2.5f, 0}), red);      // no bones
    renderer_->DrawMesh(mixed, glm::translate(glm::mat4(1), {0, -2.5f, 0}), red, bones);
    renderer_->EndFrame();
    Image img = CaptureAndRead("kemora_blend_test.png");
    window_->Present();
    struct Case {
        float x, y;
        bool red;
        const char* what;
    } cases[] = {
        {-4.5f, 0, true, "rigid: the left edge follows bone 0 to x = -5"},
        {1.5f, 0, true, "rigid: the right edge follows bone 1 to x = 2"},
        {-0.5f, 2.5f, true, "without bones: the quad at its place"},
        {-2.0f, 2.5f, false, "without bones: its left edge stays at x = -1"},
        {1.5f, 2.5f, false, "without bones: its right edge stays at x = 1"},
        {-2.0f, -2.5f, true, "mixed: the left edge half way between the bones, at x = -2.5"},
        {-3.0f, -2.5f, false, "mixed: not as far as bone 0 alone"},
    };
    for (const Case& c : cases) {
        glm::ivec2 p = px(c.x, c.y);
        EXPECT_TRUE(Near(img.At(p.x, p.y), c.red ? glm::ivec3(255, 0, 0) : kBackgroundPx, 2)) << c.what;
    }
}

// A frame that links a program lets the driver's compiler go at its end; a variant first needed
// frames later must still build and draw (the compiler is brought back for it).
TEST_F(GLRendererTest, AVariantFirstNeededAfterTheCompilerWasLetGoStillDraws) {
    int w = window_->drawableWidth(), h = window_->drawableHeight();
    MeshId quad = renderer_->CreateMesh(MeshData::Quad(2, 2));
    const std::uint8_t green[4] = {0, 255, 0, 255};
    TextureId tex = renderer_->CreateTexture(1, 1, green);
    auto frame = [&](const Material& m, const char* name) {
        renderer_->BeginFrame(w, h, kBackground);
        renderer_->SetCamera(Camera3D::Orthographic(float(w) / float(h)));
        renderer_->DrawMesh(quad, glm::mat4(1), m);
        renderer_->EndFrame();
        Image img = CaptureAndRead(name);
        window_->Present();
        return img.At(640, 360);
    };
    EXPECT_TRUE(Near(frame({Color::Hex(0xFF0000), 0, 0, true}, "kemora_relink_1.png"), {255, 0, 0}, 0));
    // Unlit and textured, then lit and textured: two variants not linked before.
    EXPECT_TRUE(Near(frame({Color::Hex(0xFFFFFF), tex, 0, true}, "kemora_relink_2.png"), {0, 255, 0}, 0));
    const glm::ivec3 lit = frame({Color::Hex(0xFFFFFF), tex, 0, false}, "kemora_relink_3.png");
    EXPECT_GT(lit.y, 60);
    EXPECT_EQ(lit.x, 0);
    EXPECT_EQ(lit.z, 0);
}

// What cannot colour a pixel is not sent, and what can is, in a table of cases: a long thin rod
// beside the view whose bounding sphere reaches into it, the same rod turned into the view, a
// UI quad wholly off the frame, one outside its clip, one wholly transparent, and one half on
// the frame. The counts are the renderer's own; the pixels show the sent ones drawn.
TEST_F(GLRendererTest, WhatCannotColourAPixelIsNotSent) {
    int w = window_->drawableWidth(), h = window_->drawableHeight();
    const float aspect = float(w) / float(h);
    MeshId rod = renderer_->CreateMesh(MeshData::Cube(1.0f));
    // 20 units long, 0.1 thick; the orthographic view is 14.2 x 8 units around the origin.
    const glm::mat4 thin = glm::scale(glm::mat4(1), {20.0f, 0.1f, 0.1f});
    struct Case {
        const char* what;
        glm::mat4 model;
        bool sent;
    };
    const Case meshes[] = {
        // Centre 4.3 units above the top edge: its sphere (radius 10) reaches far into the view.
        {"a rod lying above the view", glm::translate(glm::mat4(1), {0, 8.3f, 0}) * thin, false},
        {"the rod across the view", glm::translate(glm::mat4(1), {0, 1.0f, 0}) * thin, true},
        {"the rod upright, reaching in from above", glm::translate(glm::mat4(1), {2.0f, 12.0f, 0}) *
                                                       glm::rotate(glm::mat4(1), 1.5708f, glm::vec3(0, 0, 1)) * thin,
         true},
    };
    for (const Case& c : meshes) {
        renderer_->BeginFrame(w, h, kBackground);
        renderer_->SetCamera(Camera3D::Orthographic(aspect, 4.0f));
        renderer_->DrawMesh(rod, c.model, {Color::Hex(0xE04040), 0, 0, true});
        renderer_->EndFrame();
        const RenderStats& s = GLRenderer::LastFrameStats();
        EXPECT_EQ(s.meshTriangles, c.sent ? 12 : 0) << c.what;
        EXPECT_EQ(s.drawCalls, c.sent ? 1 : 0) << c.what;
        window_->Present();
    }

    struct UiCase {
        const char* what;
        UiQuad quad;
        Rect clip;  // empty: none
        bool sent;
    };
    const UiCase quads[] = {
        {"wholly left of the frame", UiQuad::Filled({-300, 100, 200, 50}, Color::Hex(0x40E040)), {}, false},
        {"wholly below the frame", UiQuad::Filled({100, float(h) + 2, 200, 50}, Color::Hex(0x40E040)), {}, false},
        {"outside its clip", UiQuad::Filled({600, 100, 50, 50}, Color::Hex(0x40E040)), {0, 0, 300, 300}, false},
        {"wholly transparent", UiQuad::Filled({100, 100, 200, 50}, Color::Hex(0x40E040, 0.0f)), {}, false},
        {"transparent with a seen outline",
         UiQuad::Rounded({100, 100, 200, 50}, Color::Hex(0x40E040, 0.0f), 0, 4, Color::Hex(0xFFFFFF)), {}, true},
        {"half on the frame", UiQuad::Filled({-100, 100, 200, 50}, Color::Hex(0x40E040)), {}, true},
    };
    for (const UiCase& c : quads) {
        renderer_->BeginFrame(w, h, kBackground);
        if (c.clip.w > 0) renderer_->PushClip(c.clip);
        renderer_->DrawUi(c.quad);
        if (c.clip.w > 0) renderer_->PopClip();
        renderer_->EndFrame();
        const RenderStats& s = GLRenderer::LastFrameStats();
        EXPECT_EQ(s.drawCalls, c.sent ? 1 : 0) << c.what;
        EXPECT_EQ(s.triangles, c.sent ? 2 : 0) << c.what;
        if (std::string(c.what) == "half on the frame") {
            Image img = CaptureAndRead("kemora_half_on_frame.png");
            EXPECT_TRUE(Near(img.At(50, 125), {0x40, 0xE0, 0x40}, 2)) << "the part on the frame is drawn";
        }
        window_->Present();
    }
}

// Meshes are uploaded in vertex-cache order: the same triangles, so a closed shape draws the
// same silhouette and shading as it is built (a sphere's rings), lit and depth-tested.
TEST_F(GLRendererTest, ASphereUploadedInCacheOrderDrawsWhole) {
    int w = window_->drawableWidth(), h = window_->drawableHeight();
    MeshId sphere = renderer_->CreateMesh(MeshData::Sphere(0.5f, 16, 24));
    renderer_->BeginFrame(w, h, kBackground);
    renderer_->SetCamera(Camera3D::Orthographic(float(w) / float(h), 4.0f));
    renderer_->DrawMesh(sphere, glm::scale(glm::mat4(1), glm::vec3(6.0f)), {Color::Hex(0xF0C040)});
    renderer_->EndFrame();
    EXPECT_EQ(GLRenderer::LastFrameStats().meshTriangles, 16 * 24 * 2);
    Image img = CaptureAndRead("kemora_cache_order.png");
    window_->Present();
    // A radius of 3 units is 270 pixels: every pixel within 260 of the centre is the sphere's.
    int holes = 0;
    for (int y = 360 - 255; y <= 360 + 255; y += 5)
        for (int x = 640 - 255; x <= 640 + 255; x += 5) {
            const int dx = x - 640, dy = y - 360;
            if (dx * dx + dy * dy < 255 * 255 && Near(img.At(x, y), kBackgroundPx, 4)) ++holes;
        }
    EXPECT_EQ(holes, 0);
    EXPECT_TRUE(Near(img.At(640 + 300, 360), kBackgroundPx, 2)) << "nothing beyond the silhouette";
}

// A mesh that shares another's streams draws its own vertices in the other's colours, and keeps
// drawing after the mesh it shares with is gone; one with another vertex count is refused.
TEST_F(GLRendererTest, ASharedMeshDrawsItsOwnVerticesInTheBasesColoursAndOutlivesIt) {
    int w = window_->drawableWidth(), h = window_->drawableHeight();
    MeshData base = MeshData::Quad(2, 2);
    base.colors.clear();
    for (const glm::vec3& p : base.positions) base.colors.push_back(p.x < 0 ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 0, 1, 1));
    MeshId baseId = renderer_->CreateMesh(base);
    MeshData moved;
    for (const glm::vec3& p : base.positions) moved.positions.push_back(p + glm::vec3(3, 0, 0));
    moved.normals = base.normals;
    MeshId shared = renderer_->CreateMeshSharing(moved, baseId);
    ASSERT_NE(shared, 0u);
    MeshData fewer;
    fewer.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_EQ(renderer_->CreateMeshSharing(fewer, baseId), 0u) << "another vertex count";
    EXPECT_EQ(renderer_->CreateMeshSharing(moved, 9999), 0u) << "an unknown base";
    renderer_->DestroyMesh(baseId);
    renderer_->BeginFrame(w, h, kBackground);
    renderer_->SetCamera(Camera3D::Orthographic(float(w) / float(h)));
    renderer_->DrawMesh(shared, glm::mat4(1), {Color::Hex(0xFFFFFF), 0, 0, true});
    renderer_->EndFrame();
    Image img = CaptureAndRead("kemora_shared_mesh_test.png");
    window_->Present();
    // One world unit is 90 px: the moved quad spans x 2..4, red at its left edge shading to blue
    // at its right.
    const glm::ivec3 left = img.At(640 + 2 * 90 + 3, 360), right = img.At(640 + 4 * 90 - 4, 360);
    EXPECT_TRUE(left.r > 235 && left.g < 10 && left.b < 20) << "the base's colour, left: " << left.r << " " << left.b;
    EXPECT_TRUE(right.b > 235 && right.g < 10 && right.r < 20) << "the base's colour, right: " << right.r << " " << right.b;
    EXPECT_TRUE(Near(img.At(640, 360), kBackgroundPx, 2)) << "nothing where the base stood";
    renderer_->DestroyMesh(shared);
}

}  // namespace
}  // namespace kemora
