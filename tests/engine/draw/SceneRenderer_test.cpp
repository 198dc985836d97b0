// The scene walk into the null renderer: what a frame would draw, where, and in which order.
#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/NullRenderer.h"
#include "engine/platform/TextRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/draw/SceneRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Joins a test world, a null renderer and the scene renderer under test. Tests build objects
// through the Make helpers, step the world with Frame() and read the recorded draw list. No test
// calls scene_ to draw: stepping the world is enough once scene_ has been constructed on it.
class SceneRendererTest : public ::testing::Test {
protected:
    World& world() { return tw_.world(); }

    Canvas* MakeCanvas(int order, RenderMode mode = RenderMode::ScreenSpaceOverlay) {
        GameObject* o = world().CreateObject("Canvas");
        o->AddComponent<RectTransform>();
        auto* c = o->AddComponent<Canvas>();
        c->sortingOrder = order;
        c->renderMode = mode;
        return c;
    }
    // An image anchored at the bottom-left corner of its parent.
    Image* MakeImage(Transform& parent, glm::vec2 pos, glm::vec2 size, glm::vec4 color) {
        GameObject* o = world().CreateObject("Image", &parent);
        auto* rt = o->AddComponent<RectTransform>();
        // With both anchors on the same point, sizeDelta is the whole size of the image, and the
        // {0, 0} pivot makes pos its bottom-left corner, measured upwards from the parent's.
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = {0, 0};
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        auto* img = o->AddComponent<Image>();
        img->color = color;
        return img;
    }
    Camera* MakeOrthoCamera() {
        GameObject* o = world().CreateObject("Main Camera");
        o->tag = "MainCamera";
        o->transform().localPosition = {0, 0, -10};  // looks along +z, +x on its right
        return o->AddComponent<Camera>();
    }
    // The sprite covers its whole texture with the pivot in the middle. The caller owns it and
    // must hold on to it: tests hand components sprite.get(), which keeps nothing alive.
    std::unique_ptr<Sprite> MakeSprite(int w, int h) {
        auto tex = std::make_shared<Texture2D>(w, h);
        return Sprite::Create(tex, {0, 0, float(w), float(h)}, {0.5f, 0.5f});
    }
    // Returns a reference to the renderer's own list, which the next frame rebuilds. Results of
    // two calls name the same object, so check or copy what an earlier frame drew before calling
    // this again.
    const DrawList& Frame() {
        tw_.Frames(1);
        return renderer_.frame();
    }

    // The order of these four matters: text_ is made from renderer_, and scene_ takes all three
    // before it. Destruction runs the other way, so scene_ goes first while what it refers to
    // still exists. text_ is null when no font is found.
    TestWorld tw_;
    NullRenderer renderer_;
    std::unique_ptr<TextRenderer> text_ = TextRenderer::Create(renderer_);
    SceneRenderer scene_{tw_.world(), renderer_, text_.get()};
};

TEST_F(SceneRendererTest, ScreenCanvasLaysOutInPixelsWithYDownAndFollowsThePixelScale) {
    Canvas* c = MakeCanvas(0);
    MakeImage(c->transform(), {10, 20}, {100, 50}, {1, 0, 0, 1});
    const DrawList& f = Frame();
    ASSERT_EQ(f.ui.size(), 1u);
    // Layout counts y up from the bottom, the draw list counts it down from the top. The image's
    // top edge is 20 + 50 = 70 above the bottom, so its y is 720 - 70 = 650.
    EXPECT_EQ(f.ui[0].quad.rect, (Rect{10, 720 - 70, 100, 50}));
    EXPECT_EQ(f.width, 1280);

    // A HiDPI window: twice the framebuffer pixels for the same layout.
    scene_.SetDrawable(2560, 1440, 2.0f);
    const DrawList& hi = Frame();
    ASSERT_EQ(hi.ui.size(), 1u);
    // Each number of the first rect doubles: 10, 650, 100, 50 become 20, 1300, 200, 100. The
    // layout itself stays at 1280 x 720.
    EXPECT_EQ(hi.ui[0].quad.rect, (Rect{20, 1300, 200, 100}));
    EXPECT_EQ(hi.width, 2560);
}

TEST_F(SceneRendererTest, ReleasedSpriteDrawsNothingWhileAPlainImageStillDraws) {
    Canvas* c = MakeCanvas(0);
    auto sprite = MakeSprite(8, 8);
    Image* withSprite = MakeImage(c->transform(), {0, 0}, {64, 64}, {1, 1, 1, 1});
    withSprite->sprite = sprite.get();
    MakeImage(c->transform(), {100, 0}, {64, 64}, {0, 0, 1, 1});  // plain, never had a sprite

    GameObject* so = world().CreateObject("WorldSprite");
    MakeOrthoCamera();
    auto* sr = so->AddComponent<SpriteRenderer>();
    sr->sprite = sprite.get();

    const DrawList& f = Frame();
    ASSERT_EQ(f.ui.size(), 2u);
    EXPECT_NE(f.ui[0].quad.texture, 0u);
    EXPECT_EQ(f.sprites.size(), 1u);

    // Neither component is reassigned here, so the draw has to tell a released sprite from one
    // that was never set. Falling back to a plain quad would leave a white square where the
    // picture was.
    sprite.reset();  // the owner releases it
    const DrawList& after = Frame();
    ASSERT_EQ(after.ui.size(), 1u);
    EXPECT_EQ(after.ui[0].quad.texture, 0u);
    // Blue identifies the survivor as the plain image; the one that lost its sprite is white.
    EXPECT_EQ(after.ui[0].quad.fill, (Color{0, 0, 1, 1}));
    EXPECT_TRUE(after.sprites.empty());
}

TEST_F(SceneRendererTest, CanvasesDrawBySortingOrderAndChildrenAboveParents) {
    // The canvas that belongs on top is created first, so drawing in creation order would fail the
    // checks below.
    Canvas* top = MakeCanvas(5);
    Canvas* bottom = MakeCanvas(-1);
    Image* parent = MakeImage(top->transform(), {0, 0}, {300, 300}, {1, 0, 0, 1});
    MakeImage(parent->transform(), {10, 10}, {50, 50}, {0, 1, 0, 1});
    MakeImage(bottom->transform(), {0, 0}, {800, 600}, {0, 0, 1, 1});

    const DrawList& f = Frame();
    ASSERT_EQ(f.ui.size(), 3u);
    EXPECT_EQ(f.ui[0].quad.fill, (Color{0, 0, 1, 1}));  // sorting order -1 first (underneath)
    EXPECT_EQ(f.ui[1].quad.fill, (Color{1, 0, 0, 1}));
    EXPECT_EQ(f.ui[2].quad.fill, (Color{0, 1, 0, 1}));

    // The draw order is the hit order: the topmost drawn element takes the pointer.
    EventSystem es(world());
    // The point counts y downwards. The green child spans x 10 to 60 and y 660 to 710, so {20,
    // 700} lies in it, and also in its red parent and the blue image of the lower canvas. All
    // three overlap there, and the last drawn must win.
    Graphic* hit = es.Raycast({20, 700});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->color, glm::vec4(0, 1, 0, 1));
}

TEST_F(SceneRendererTest, WorldSpaceCanvasIsPlacedThroughTheCamera) {
    MakeOrthoCamera();  // size 4: 90 pixels per world unit at 720 pixels high
    GameObject* o = world().CreateObject("Bubble");
    o->transform().localPosition = {2, 1, 0};
    o->transform().localScale = glm::vec3(0.01f);
    o->AddComponent<RectTransform>();
    auto* c = o->AddComponent<Canvas>();
    c->renderMode = RenderMode::WorldSpace;
    c->worldSize = {200, 100};
    GameObject* io = world().CreateObject("Face", &o->transform());
    // Stretched over the canvas, the image takes its full 200 x 100 units, so its quad measures
    // the canvas itself.
    io->AddComponent<RectTransform>()->Stretch();
    io->AddComponent<Image>()->cornerRadius = 10;

    const DrawList& f = Frame();
    ASSERT_EQ(f.ui.size(), 1u);
    const Rect& r = f.ui[0].quad.rect;
    // 720 pixels over a view 2 * 4 units high give 90 a unit. The canvas at (2, 1) is therefore
    // centred at 640 + 180 = 820 across and 360 - 90 = 270 down.
    EXPECT_NEAR(r.x + r.w / 2, 640 + 2 * 90, 0.5);
    EXPECT_NEAR(r.y + r.h / 2, 360 - 1 * 90, 0.5);
    EXPECT_NEAR(r.w, 2 * 90, 0.5);  // 200 canvas units x 0.01 = 2 world units
    EXPECT_NEAR(r.h, 1 * 90, 0.5);
    // One canvas unit is 0.01 world units, or 0.9 pixels, so a radius of 10 becomes 9.
    EXPECT_NEAR(f.ui[0].quad.radius, 10 * 0.9, 0.05);  // corner radius scales with the canvas

    // Behind the camera: not drawn.
    o->transform().localPosition = {2, 1, -20};
    // The camera stands at z = -10 and looks along +z, which puts z = -20 ten units behind it.
    EXPECT_TRUE(Frame().ui.empty());
}

TEST_F(SceneRendererTest, ButtonLooksFollowHoverAndPress) {
    Canvas* c = MakeCanvas(0);
    Image* bg = MakeImage(c->transform(), {100, 100}, {200, 80}, {1, 0.5f, 0.5f, 1});
    auto* b = bg->gameObject().AddComponent<Button>();
    // State colours multiply the image's own colour: {1, 0.5, 0.5} times 0.5 gives {0.5, 0.25,
    // 0.25}, and times 0.25 gives {0.25, 0.125, 0.125}. These fractions are exact in binary, so
    // the checks can compare for equality.
    b->highlightedColor = {0.5f, 0.5f, 0.5f, 1};
    b->pressedColor = {0.25f, 0.25f, 0.25f, 1};
    glm::vec2 center = EventSystem::ScreenCenterOf(*bg);

    EXPECT_EQ(Frame().ui[0].quad.fill, (Color{1, 0.5f, 0.5f, 1}));
    world().input().PointerMove(center);
    EXPECT_EQ(Frame().ui[0].quad.fill, (Color{0.5f, 0.25f, 0.25f, 1}));
    // The pointer is still over the button, so this also checks that the pressed look wins over
    // the highlighted one, within a single frame.
    world().input().PointerDown(center);
    EXPECT_EQ(Frame().ui[0].quad.fill, (Color{0.25f, 0.125f, 0.125f, 1}));
}

TEST_F(SceneRendererTest, SharedMeshIsUploadedOnceAndSkinnedMeshesGetTheirBones) {
    MakeOrthoCamera();
    auto cube = std::make_shared<MeshData>(MeshData::Cube());
    for (int i = 0; i < 2; ++i) {
        GameObject* o = world().CreateObject("Cube");
        o->transform().localPosition = {float(i), 0, 0};
        o->AddComponent<MeshRenderer>()->mesh = cube;
    }
    GameObject* bone = world().CreateObject("Bone");
    bone->transform().localPosition = {0, 3, 0};
    GameObject* body = world().CreateObject("Body");
    auto* skin = body->AddComponent<SkinnedMeshRenderer>();
    skin->mesh = cube;
    skin->bones = {bone};
    // An identity bind pose leaves the bone's own transform as the skinning matrix, which makes
    // the expected translation below simply the bone's position.
    skin->bindPoses = {glm::mat4(1.0f)};

    // A second frame follows so that the mesh counts would show an upload repeated every frame.
    Frame();
    const DrawList& f = Frame();
    EXPECT_EQ(f.meshes.size(), 3u);
    EXPECT_EQ(scene_.cachedMeshes(), 1u);
    EXPECT_EQ(renderer_.liveMeshes(), 1u);
    ASSERT_EQ(f.meshes[2].boneCount, 1u);
    // Bones of a frame lie in one array, and a mesh finds its own from firstBone on. Column 3 of
    // the matrix is the translation.
    EXPECT_EQ(f.bones[f.meshes[2].firstBone][3], glm::vec4(0, 3, 0, 1));
}

// A renderer that keeps its own copies (the GL one) lets the scene's mesh streams go after the
// upload and still draws the mesh; art shares its painted pixels instead of copying them; the
// old scene's copies go before the next scene uploads anything.
TEST_F(SceneRendererTest, UploadedStreamsGoArtSharesItsPixelsAndANewSceneFirstPurgesTheOld) {
    renderer_.SetKeepsUploads(true);
    // The scene builder fills this in. Sharing ownership with the MeshRenderer lets the test look
    // at the streams after the upload, but also keeps the mesh alive until it is reset below.
    std::shared_ptr<MeshData> cube;
    auto painted = std::make_shared<const std::vector<uint8_t>>(8 * 8 * 4, uint8_t(200));
    std::vector<std::unique_ptr<Sprite>> sprites;
    // The builders capture locals of this test by reference, so they must not run after it
    // returns.
    world().RegisterScene(0, "First", [&](World& w) {
        GameObject* cam = w.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->transform().localPosition = {0, 0, -10};
        cam->AddComponent<Camera>();
        cube = std::make_shared<MeshData>(MeshData::Cube());
        w.CreateObject("Cube")->AddComponent<MeshRenderer>()->mesh = cube;
        Canvas* canvas = MakeCanvas(0);
        sprites.clear();
        sprites.push_back(Sprite::FromSharedPixels(8, 8, painted));
        sprites.push_back(MakeSprite(8, 8));
        for (int i = 0; i < 2; ++i)
            MakeImage(canvas->transform(), {20.0f * float(i), 0}, {8, 8}, {1, 1, 1, 1})->sprite = sprites[i].get();
    });
    world().RegisterScene(1, "Second", [&](World& w) {
        GameObject* cam = w.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->AddComponent<Camera>();
    });
    world().LoadSceneNow(0);
    std::weak_ptr<MeshData> firstCube = cube;

    Frame();
    const DrawList& f = Frame();
    EXPECT_EQ(f.meshes.size(), 1u);  // drawn from the renderer's copy
    EXPECT_TRUE(cube->streamsReleased);
    EXPECT_TRUE(cube->positions.empty() && cube->indices.empty() && cube->normals.empty());
    // Equal addresses prove the sharing; equal contents would also pass with a copy.
    EXPECT_EQ(sprites[0]->texture()->pixels().data(), painted->data());  // no copy
    EXPECT_EQ(sprites[1]->texture()->pixels().size(), 8u * 8u * 4u);      // others keep theirs
    EXPECT_EQ(renderer_.liveMeshes(), 1u);
    EXPECT_EQ(renderer_.liveTextures(), 2u);

    // The old scene's mesh goes with its objects; its GPU copy goes on the new scene's first
    // frame, not two seconds later.
    cube.reset();
    // The test's own references have to go before the scene change, or the mesh and sprites would
    // outlive the old scene and the checks below could not hold.
    sprites.clear();
    world().LoadScene(1);
    tw_.Frames(1);
    ASSERT_TRUE(firstCube.expired());
    Frame();
    EXPECT_EQ(renderer_.liveMeshes(), 0u);
    EXPECT_EQ(renderer_.liveTextures(), 0u);
}

TEST_F(SceneRendererTest, TextLandsInItsBoxAndTheFocusedFieldShowsACaret) {
    ASSERT_NE(text_, nullptr) << "no font found through fontconfig";
    Canvas* c = MakeCanvas(0);
    Image* field = MakeImage(c->transform(), {100, 100}, {400, 64}, {1, 1, 1, 1});
    GameObject* to = world().CreateObject("Text", &field->transform());
    to->AddComponent<RectTransform>()->Stretch();
    auto* t = to->AddComponent<Text>();
    t->alignment = TextAlign::Left;
    t->fontSize = 30;
    auto* input = field->gameObject().AddComponent<InputField>();
    input->textComponent = t;
    // Text t is never given a string directly: what it draws comes from the field through
    // textComponent.
    input->SetText("Diễm My");

    const DrawList& f = Frame();
    ASSERT_EQ(f.ui.size(), 2u);  // field, text
    const Rect tr = f.ui[1].quad.rect;  // a copy: the next frame rebuilds the draw list
    EXPECT_NE(f.ui[1].quad.texture, 0u);
    EXPECT_EQ(tr.x, 100);
    // The field spans 100 to 164 above the bottom, which is y 556 to 620 in the draw list; the
    // text must lie strictly inside.
    EXPECT_GT(tr.y, 720 - 164);
    EXPECT_LT(tr.y + tr.h, 720 - 100);

    tw_.Click(*field);
    const DrawList& focused = Frame();
    ASSERT_EQ(focused.ui.size(), 3u);  // field, text, caret
    const Rect& caret = focused.ui[2].quad.rect;
    // The caret stands at the end of the text, give or take 4 pixels.
    EXPECT_NEAR(caret.x, tr.x + tr.w, 4);
    EXPECT_EQ(focused.ui[2].quad.texture, 0u);
}

TEST_F(SceneRendererTest, AFittingLabelShrinksThenCutsToStayInItsBox) {
    ASSERT_NE(text_, nullptr) << "no font found through fontconfig";
    // With both flags false, the label is too long even at the smallest size and gets cut.
    struct Case {
        const char* text;
        float boxW;
        bool fits;    // fits at its own size: drawn as without fitting
        bool shrinks; // fits at a smaller size, uncut
    } cases[] = {
        {"Diễm My", 300, true, false},
        {"Nguyễn Thị Diễm My", 300, false, true},
        {"Nguyễn Thị Diễm My Thanh Thảo Nhiên", 300, false, false},
    };
    for (const Case& c : cases) {
        Rect drawn[2];
        // Draws each label without fitting, then with it, so drawn[0] is the measure for drawn[1].
        // A fresh world each time leaves the label as the one quad in the list.
        for (int fit = 0; fit < 2; ++fit) {
            TestWorld tw;
            NullRenderer renderer;
            auto text = TextRenderer::Create(renderer);
            SceneRenderer scene{tw.world(), renderer, text.get()};
            GameObject* co = tw.world().CreateObject("Canvas");
            co->AddComponent<RectTransform>();
            co->AddComponent<Canvas>();
            GameObject* o = tw.world().CreateObject("Label", &co->transform());
            auto* rt = o->AddComponent<RectTransform>();
            rt->anchorMin = rt->anchorMax = {0, 0};
            rt->pivot = {0, 0};
            rt->anchoredPosition = {100, 100};
            rt->sizeDelta = {c.boxW, 50};
            auto* t = o->AddComponent<Text>();
            t->text = c.text;
            t->fontSize = 36;
            // Without wrapping, a long label runs past its box on one line, which the width check
            // on the plain drawing relies on.
            t->wrap = false;
            t->fit = fit == 1;
            tw.Frames(1);
            ASSERT_EQ(renderer.frame().ui.size(), 1u) << c.text;
            drawn[fit] = renderer.frame().ui[0].quad.rect;
        }
        const Rect& plain = drawn[0];
        const Rect& fitted = drawn[1];
        EXPECT_LE(fitted.w, c.boxW + 0.5f) << c.text;
        EXPECT_LE(fitted.h, 50.5f) << c.text;
        if (c.fits) {
            EXPECT_EQ(fitted.w, plain.w) << c.text;
            EXPECT_EQ(fitted.h, plain.h) << c.text;
            continue;
        }
        // Confirms that the case really overflows; otherwise the checks on shrinking and cutting
        // would prove nothing.
        EXPECT_GT(plain.w, c.boxW) << c.text;
        // The smallest size a fitting label takes is 60 % of its own.
        EXPECT_GE(fitted.h, plain.h * Text::kFitMinScale - 2) << c.text;
        // A cut label must still fill more than 0.8 * 300 = 240 pixels, so cutting away far too
        // much fails as well.
        if (c.shrinks) EXPECT_LT(fitted.h, plain.h) << c.text;
        else EXPECT_GT(fitted.w, c.boxW * 0.8f) << c.text << ": cut to the box, not shorter";
    }
}

}  // namespace
}  // namespace kemora
