// The headless renderer keeps what a frame submitted: views per camera, bones, clips, counts.
#include <gtest/gtest.h>

#include "engine/platform/NullRenderer.h"

namespace kemora {
namespace {

// Submits a frame to the headless renderer and reads back the draw list it kept, then checks the
// scaling of the orthographic camera by itself. Meshes, bones, clips and UI quads lie in flat
// arrays for the whole frame; views, meshes and quads point into them by index and count. The list
// is read after EndFrame and lasts until the next frame replaces it.
TEST(NullRenderer, KeepsTheLastFrameGroupedByCamera) {
    NullRenderer r;
    MeshId cube = r.CreateMesh(MeshData::Cube());
    ASSERT_NE(cube, 0u);
    EXPECT_EQ(r.CreateMesh({}), 0u) << "a mesh needs positions";
    const glm::mat4 bones[3] = {glm::mat4(1), glm::mat4(2), glm::mat4(3)};

    r.BeginFrame(640, 480, Color::Hex(0x112233));
    r.DrawMesh(cube, glm::mat4(1), {});  // before any camera: a default view
    r.SetCamera(Camera3D::Orthographic(640.0f / 480.0f));
    r.DrawMesh(cube, glm::mat4(1), {}, bones);
    r.DrawSprite({});
    r.SetCamera(Camera3D::Perspective(1.0f, 60, {0, 0, 5}, {0, 0, 0}), {0, 0, 100, 100});
    r.DrawMesh(cube, glm::mat4(1), {});
    r.PushClip({0, 0, 100, 100});
    // This clip spans 50..150 both ways and the outer one 0..100, so what remains is 50..100: a 50
    // x 50 rectangle at (50, 50).
    r.PushClip({50, 50, 100, 100});
    r.DrawUi(UiQuad::Filled({0, 0, 10, 10}, {}));
    r.PopClip();
    r.PopClip();
    r.DrawUi(UiQuad::Circle(5, 5, 5, {}));
    r.EndFrame();

    const DrawList& f = r.frame();
    ASSERT_EQ(f.views.size(), 3u);
    EXPECT_EQ(f.views[0].meshCount, 1u);
    // An index into the frame's mesh array: one mesh was drawn before this view, two before the
    // next.
    EXPECT_EQ(f.views[1].firstMesh, 1u);
    EXPECT_EQ(f.views[1].spriteCount, 1u);
    EXPECT_EQ(f.views[2].firstMesh, 2u);
    EXPECT_EQ(f.views[2].viewport, (Rect{0, 0, 100, 100}));
    EXPECT_EQ(f.meshes[1].boneCount, 3u);
    EXPECT_EQ(f.bones[f.meshes[1].firstBone + 2], glm::mat4(3));
    ASSERT_EQ(f.ui.size(), 2u);
    EXPECT_EQ(f.clips[size_t(f.ui[0].clip)], (Rect{50, 50, 50, 50})) << "nested clips intersect";
    // Both clips were popped before this quad, and -1 marks a quad with no clip.
    EXPECT_EQ(f.ui[1].clip, -1);
    EXPECT_EQ(r.stats().meshDraws, 3);
    EXPECT_EQ(r.stats().uiQuads, 2);

    // The next frame replaces the last one.
    r.BeginFrame(640, 480, {});
    r.EndFrame();
    EXPECT_TRUE(r.frame().views.empty());
    EXPECT_EQ(r.framesSubmitted(), 2);
    EXPECT_FALSE(r.CaptureToPng("/tmp/never.png"));
}

TEST(NullRenderer, OrthographicSizeIsHalfTheVisibleHeight) {
    Camera3D cam = Camera3D::Orthographic(16.0f / 9.0f, 4.0f, {0, 0, 10});
    // An orthographic projection leaves w at 1, so the results compare with the screen edge at 1
    // without a divide.
    glm::vec4 top = cam.projection * cam.view * glm::vec4(0, 4, 0, 1);
    glm::vec4 right = cam.projection * cam.view * glm::vec4(4 * 16.0f / 9.0f, 0, 0, 1);
    EXPECT_NEAR(top.y, 1.0f, 1e-5);
    EXPECT_NEAR(right.x, 1.0f, 1e-5);
}

}  // namespace
}  // namespace kemora
