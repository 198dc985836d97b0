// One frame of a representative scene at 1280x720: a skinned character and props through a
// perspective camera, face billboards, and a menu-like UI (rounded panels, images, cached text).
// The GL case needs a display (xvfb-run); the null case measures recording alone.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdlib>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/platform/GLRenderer.h"
#include "engine/platform/NullRenderer.h"
#include "engine/platform/TextRenderer.h"
#include "engine/platform/Window.h"

namespace kemora {
namespace {

// Meshes, the face texture and the bone matrices are made once in the constructor, so a timed loop
// around Draw measures drawing and no set-up. It works through the Renderer interface, which lets
// both benchmarks below share one scene.
struct Scene {
    MeshId body = 0, prop = 0, floor = 0;
    TextureId face = 0;
    std::vector<glm::mat4> bones;

    explicit Scene(Renderer& r) {
        MeshData body = MeshData::Sphere(0.5f, 24, 32);
        for (const glm::vec3& p : body.positions) {
            // Height picks the bone: y runs from -0.5 to 0.5 on this sphere, so y = 0 gives (0 +
            // 0.5) * 20 = bone 10. The top pole gives 20 and is clamped to 19, the last matrix in
            // bones.
            int bone = std::clamp(int((p.y + 0.5f) * 20.0f), 0, 19);
            // The second influence is the next bone up. At the top both slots name bone 19, and
            // the weights 0.7 and 0.3 still add up to 1.
            body.boneIndices.push_back({bone, std::min(bone + 1, 19), 0, 0});
            body.boneWeights.push_back({0.7f, 0.3f, 0, 0});
        }
        // The local MeshData hides the member of the same name, hence this->.
        this->body = r.CreateMesh(body);
        prop = r.CreateMesh(MeshData::Cube());
        floor = r.CreateMesh(MeshData::Quad(20, 20));
        std::vector<std::uint8_t> pixels(128 * 128 * 4, 200);
        face = r.CreateTexture(128, 128, pixels.data());
        // One matrix for each index used above. Bone i shifts x by 0.02 * i, so the sphere leans
        // by up to 0.38 towards its top.
        for (int i = 0; i < 20; ++i)
            bones.push_back(glm::translate(glm::mat4(1), {0.02f * float(i), 0, 0}));
    }

    // The 3D part is recorded first and the UI over it. t moves only the faces, so successive
    // frames carry the same number of draws.
    void Draw(Renderer& r, TextRenderer& text, int w, int h, float t) {
        float aspect = float(w) / float(h);
        r.BeginFrame(w, h, Color::Hex(0xF7E6EE));
        r.SetCamera(Camera3D::Perspective(aspect, 45, {0, 2, 8}, {0, 1, 0}));
        // A quarter turn about x takes +z to +y, which lays an upright quad flat.
        r.DrawMesh(floor, glm::rotate(glm::mat4(1), -1.5708f, {1, 0, 0}), {Color::Hex(0xC8E6C9)});
        for (int i = 0; i < 3; ++i) {
            glm::mat4 m = glm::translate(glm::mat4(1), {float(i - 1) * 2.0f, 1.0f, 0});
            // The scale is applied to the vertices before the translation: the sphere becomes 2
            // units tall around y = 1, so its foot stands at y = 0 and the face floats above its
            // top at 2.
            r.DrawMesh(body, glm::scale(m, {1, 2, 1}), {Color::Hex(0xFFD1DC), 0, 0.35f}, bones);
            r.DrawSprite({face, glm::translate(glm::mat4(1), {float(i - 1) * 2.0f, 2.6f + 0.05f * std::sin(t), 0}),
                          {}, {0, 0, 1, 1}});
        }
        for (int i = 0; i < 8; ++i)
            r.DrawMesh(prop, glm::translate(glm::mat4(1), {float(i) - 4.0f, 0.5f, -3.0f}), {Color::Hex(0x90A4AE)});
        // UI: cards, buttons and labels as the girl-selection menu shows them.
        for (int card = 0; card < 3; ++card) {
            // Cards start at x = 140, 490 and 840. Each is 300 wide, which leaves gaps of 50 and
            // equal margins of 140 on a 1280 wide frame; the positions are fixed pixels and do not
            // follow w.
            float x = 140.0f + float(card) * 350.0f;
            r.DrawUi(UiQuad::Rounded({x, 120, 300, 460}, Color::Hex(0xFFFFFF, 0.92f), 24, 3, Color::Hex(0xFF8FB8)));
            r.DrawUi(UiQuad::Image({x + 50, 150, 200, 200}, face));
            text.Draw(card == 0 ? "Tuyết Nhi" : card == 1 ? "Diễm My" : "An Nhiên",
                      {.size = 32, .color = Color::Hex(0x5A2340), .align = TextAlign::Center, .bold = true},
                      {x, 370, 300, 40});
            text.Draw("<color=#E91E63>Mới chơi</color> — Hành trình 0/34",
                      {.size = 20, .color = Color::Hex(0x444444), .align = TextAlign::Center, .wrapWidth = 260},
                      {x + 20, 420, 260, 60});
            for (int heart = 0; heart < 10; ++heart)
                r.DrawUi(UiQuad::Circle(x + 40 + float(heart) * 24, 510, 9, Color::Hex(0xFF4F81)));
            r.DrawUi(UiQuad::Rounded({x + 60, 530, 180, 36}, Color::Hex(0xFF8FB8), 18));
            text.Draw("Chơi", {.size = 22, .color = {}, .align = TextAlign::Center}, {x + 60, 530, 180, 36},
                      VAlign::Middle);
        }
        r.DrawUi(UiQuad::Filled({0, 0, float(w), 64}, Color::Hex(0x000000, 0.25f)));
        text.Draw("Kemora", {.size = 36, .color = {}}, {24, 10, 400, 44});
        r.EndFrame();
    }
};

void BM_GLFrame(benchmark::State& state) {
    Log::SetConsole(false);
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY; run under xvfb-run -a -s \"-screen 0 1280x720x24\"");
        return;
    }
    auto window = Window::Create({.vsync = false});
    // A failed step yields null and the next one is then not tried, so the single check on text
    // covers window, renderer and text.
    auto renderer = window ? GLRenderer::Create(window->isGles()) : nullptr;
    auto text = renderer ? TextRenderer::Create(*renderer) : nullptr;
    if (!text) {
        state.SkipWithError("no GL 3.3 window");
        return;
    }
    Scene scene(*renderer);
    float t = 0;
    for (auto _ : state) {
        // t advances by a fixed step instead of the clock, so the animation does not depend on how
        // fast the machine is.
        scene.Draw(*renderer, *text, 1280, 720, t += 0.016f);
        glFinish();  // count the GPU's work, not just the submission
        window->Present();
    }
    state.counters["drawCalls"] = renderer->stats().drawCalls;
}
BENCHMARK(BM_GLFrame)->Unit(benchmark::kMillisecond);

void BM_NullFrame(benchmark::State& state) {
    Log::SetConsole(false);
    NullRenderer renderer;
    auto text = TextRenderer::Create(renderer);
    if (!text) {
        state.SkipWithError("no font");
        return;
    }
    Scene scene(renderer);
    float t = 0;
    for (auto _ : state) scene.Draw(renderer, *text, 1280, 720, t += 0.016f);
}
BENCHMARK(BM_NullFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kemora

BENCHMARK_MAIN();
