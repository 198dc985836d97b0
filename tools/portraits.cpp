// Renders the portrait images the game ships from the characters' models, through the game's
// own renderer, so the cards, bubbles, memories and the ending panel show the same hair and
// clothes as the 3D characters:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/tools/portraits content/portraits [NAME...]
// For each character file NAME (content/characters/NAME.json) it writes, 256 x 256 RGBA with a
// transparent background:
//   NAME.png           head and shoulders (menu cards, memories, the ending panel, bubbles);
//   NAME_head.png      the whole head in the face art's frame (see FaceArt.h): what a photo on
//                      the face is drawn over;
//   NAME_facemask.png  white where the face shows (not the ears, not under the hair): the shape
//                      a photo is cut to;
//   NAME_hairfront.png the hair that lies over the face (fringe, side locks), drawn over the photo.
// Each picture is rendered twice, over black and over white, and the coverage is read from the
// difference, so edges keep their soft anti-aliased alpha.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/ContentFile.h"
#include "engine/core/DataDir.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/draw/SceneRenderer.h"
#include "engine/platform/GLRenderer.h"
#include "engine/platform/PngWriter.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SceneLighting.h"
#include "engine/render/Screen.h"
#include "game/characters/CharacterFace.h"
#include "game/characters/CharacterFactory.h"
#include "game/story/Player.h"
#include "game/personal/FaceArt.h"

using namespace kemora;

namespace {

constexpr int kOut = 256;

struct Rgba {
    int w = 0, h = 0;
    std::vector<float> px;  // straight (not premultiplied) colour and alpha, 0..1
    float* at(int x, int y) { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
};

// One square frame of the window: `centre` and `half` (world units) seen by an orthographic
// camera looking at the character's front, over `bg`.
std::vector<std::uint8_t> Render(World& world, GLRenderer& gl, SceneRenderer& scene, Window& window, Camera& cam,
                                 glm::vec3 bg, int& w, int& h) {
    cam.backgroundColor = {bg, 1.0f};
    world.Step(1.0 / 60.0);
    scene.SetDrawable(window.drawableWidth(), window.drawableHeight(), 1.0f);
    scene.RenderFrame();
    std::vector<std::uint8_t> rgba;
    gl.ReadPixels(rgba, w, h);
    return rgba;
}

// Over black and over white: alpha = 1 - (white - black), colour = black / alpha. The square
// of side h in the middle of the window, scaled down to kOut by area averaging.
Rgba Capture(World& world, GLRenderer& gl, SceneRenderer& scene, Window& window, Camera& cam) {
    int w = 0, h = 0;
    auto k = Render(world, gl, scene, window, cam, glm::vec3(0), w, h);
    auto wt = Render(world, gl, scene, window, cam, glm::vec3(1), w, h);
    Rgba out;
    out.w = out.h = kOut;
    out.px.assign(size_t(kOut) * kOut * 4, 0.0f);
    const int side = h, x0 = (w - h) / 2;
    for (int oy = 0; oy < kOut; ++oy)
        for (int ox = 0; ox < kOut; ++ox) {
            const int sx0 = x0 + ox * side / kOut, sx1 = x0 + (ox + 1) * side / kOut;
            const int sy0 = oy * side / kOut, sy1 = (oy + 1) * side / kOut;
            float a = 0, c[3] = {0, 0, 0};
            int n = 0;
            for (int y = sy0; y < sy1; ++y)
                for (int x = sx0; x < sx1; ++x) {
                    const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
                    float al = 0;
                    for (int ch = 0; ch < 3; ++ch) al += 1.0f - (float(wt[i + ch]) - float(k[i + ch])) / 255.0f;
                    al = std::clamp(al / 3.0f, 0.0f, 1.0f);
                    a += al;
                    for (int ch = 0; ch < 3; ++ch) c[ch] += float(k[i + ch]) / 255.0f;  // premultiplied over black
                    ++n;
                }
            float* p = out.at(ox, oy);
            const float alpha = n ? a / float(n) : 0.0f;
            for (int ch = 0; ch < 3; ++ch) p[ch] = alpha > 0.004f ? std::clamp(c[ch] / float(n) / alpha, 0.0f, 1.0f) : 0.0f;
            p[3] = alpha < 0.02f ? 0.0f : alpha;
        }
    return out;
}

bool Write(const std::string& path, const Rgba& img) {
    std::vector<std::uint8_t> b(img.px.size());
    for (size_t i = 0; i < b.size(); ++i) b[i] = std::uint8_t(std::lround(std::clamp(img.px[i], 0.0f, 1.0f) * 255.0f));
    const bool ok = WritePngRgba(path, img.w, img.h, b.data());
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
    return ok;
}

int Portraits(Window& window, GLRenderer& gl, const std::string& out, const std::string& name) {
    World world;
    GameObject* camObj = world.CreateObject("Main Camera");
    camObj->tag = "MainCamera";
    auto* cam = camObj->AddComponent<Camera>();
    camObj->transform().localRotation = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
    GameObject* c = BuildCharacterFromFile(world, name, name, nullptr);
    if (!c) return 1;
    c->transform().localRotation = glm::angleAxis(glm::radians(8.0f), glm::vec3(0, 1, 0));
    auto* player = c->GetComponentInChildren<Player>();
    if (!player || !player->head) {
        std::fprintf(stderr, "%s: no head\n", name.c_str());
        return 1;
    }
    if (auto* f = c->GetComponentInChildren<CharacterFace>()) f->blinking = false;
    SceneRenderer scene(world, gl, nullptr);
    for (int i = 0; i < 5; ++i) world.Step(1.0 / 60.0);
    const FaceFrame frame = FaceFrameFor(player->head->transform().localPosition.y);
    const glm::vec3 head = player->head->transform().position();
    std::printf("%s: head radius %.3f, head centre %.3f %.3f %.3f\n", name.c_str(), frame.radius, head.x, head.y, head.z);

    // Head and shoulders, in a brighter studio light than a scene's (they sit on light cards).
    const float R = frame.radius;
    auto* studio = camObj->AddComponent<SceneLighting>();
    studio->light.keyColor = {0.95f, 0.92f, 0.88f};
    studio->light.ambient = {0.5f, 0.48f, 0.53f};
    cam->orthographicSize = 1.55f * R;
    camObj->transform().localPosition = head + glm::vec3(0, -0.3f * R, 10);
    Write(out + "/" + name + ".png", Capture(world, gl, scene, window, *cam));

    // The face art in the scenes' own default light (it is drawn unlit over the 3D body).
    studio->SetEnabled(false);
    // The face art: the whole head, then the head without its hair, in the same frame. The
    // billboard is drawn over the character's own body, so whatever the body hides (long hair
    // behind the back) is left out: the character with its body, and the body alone, tell
    // where the body is in front.
    cam->orthographicSize = 0.5f * frame.artSide;
    camObj->transform().localPosition = head + glm::vec3(0, frame.artCentreY, 10);
    Rgba withBody = Capture(world, gl, scene, window, *cam);
    GameObject* hairs[] = {player->hair.get(), player->hair1.get(), player->hair2.get()};
    for (GameObject* g : hairs)
        if (g) g->SetActive(false);
    player->head->SetActive(false);
    Rgba bodyOnly = Capture(world, gl, scene, window, *cam);
    for (GameObject* g : hairs)
        if (g) g->SetActive(true);
    player->head->SetActive(true);
    for (auto* r : c->GetComponentsInChildren<SkinnedMeshRenderer>()) r->SetEnabled(false);
    Rgba full = Capture(world, gl, scene, window, *cam);
    for (GameObject* g : hairs)
        if (g) g->SetActive(false);
    Rgba bare = Capture(world, gl, scene, window, *cam);
    for (GameObject* g : hairs)
        if (g) g->SetActive(true);
    player->head->SetActive(false);
    Rgba hairOnly = Capture(world, gl, scene, window, *cam);
    player->head->SetActive(true);
    // Where the hair covers the head: the whole head looks like its hair alone there, more than
    // like the bare head (a hat the colour of skin still counts). A pixel counts as covered when
    // most of its neighbours are, so lone edge pixels do not speckle the face.
    std::vector<float> diff(size_t(kOut) * kOut, 0.0f);
    for (int y = 0; y < kOut; ++y)
        for (int x = 0; x < kOut; ++x) {
            const float* a = full.at(x, y);
            const float* b = bare.at(x, y);
            const float* h = hairOnly.at(x, y);
            float toBare = std::abs(a[3] - b[3]), toHair = std::abs(a[3] - h[3]);
            for (int ch = 0; ch < 3; ++ch) {
                toBare += std::abs(a[ch] - b[ch]);
                toHair += std::abs(a[ch] - h[ch]);
            }
            diff[size_t(y) * kOut + size_t(x)] = h[3] > 0.5f && toHair < toBare ? 1.0f : 0.0f;
        }
    auto near = [](const float* a, const float* b) {
        float d = std::abs(a[3] - b[3]);
        for (int ch = 0; ch < 3; ++ch) d += std::abs(a[ch] - b[ch]);
        return d;
    };
    auto coveredAt = [&](int x, int y) {
        int n = 0, on = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int xx = x + dx, yy = y + dy;
                if (xx < 0 || yy < 0 || xx >= kOut || yy >= kOut) continue;
                ++n;
                on += diff[size_t(yy) * kOut + size_t(xx)] > 0.5f;
            }
        return on * 2 > n ? 1.0f : 0.0f;
    };
    Rgba mask = full, front = full, blank = full;
    // The skin of the forehead, for the face the photo is drawn over.
    const float* skin = bare.at(kOut / 2, int((0.5f * frame.artSide - (0.35f * R - frame.artCentreY)) * float(kOut) / frame.artSide));
    const float px = float(kOut) / frame.artSide;  // pixels a world unit
    for (int y = 0; y < kOut; ++y)
        for (int x = 0; x < kOut; ++x) {
            const float* a = full.at(x, y);
            const float* b = bare.at(x, y);
            const float covered = b[3] > 0.5f ? coveredAt(x, y) : 0.0f;
            // The face: the head, inside an oval that leaves out the ears and the neck.
            const float wx = (float(x) + 0.5f) / px - 0.5f * frame.artSide;
            const float wy = 0.5f * frame.artSide - (float(y) + 0.5f) / px + frame.artCentreY;
            const float e = std::sqrt((wx / (0.93f * R)) * (wx / (0.93f * R)) + (wy / (0.97f * R)) * (wy / (0.97f * R)));
            const float oval = std::clamp((1.0f - e) / 0.06f, 0.0f, 1.0f);
            float* m = mask.at(x, y);
            m[0] = m[1] = m[2] = 1.0f;
            m[3] = b[3] * (1.0f - covered) * oval;
            float* f = front.at(x, y);
            f[3] = a[3] * covered;
            if (f[3] <= 0.0f) f[0] = f[1] = f[2] = 0.0f;
            float* k = blank.at(x, y);
            for (int ch = 0; ch < 3; ++ch) k[ch] = a[ch] + (skin[ch] - a[ch]) * m[3];
            // The body in front (the neck, the shoulders over long hair): left to the body.
            const float* wb = withBody.at(x, y);
            const float* bo = bodyOnly.at(x, y);
            if (bo[3] > 0.5f && near(wb, bo) < near(wb, a)) m[3] = f[3] = k[3] = 0.0f;
            if (k[3] <= 0.0f) k[0] = k[1] = k[2] = 0.0f;
        }
    Write(out + "/" + name + "_head.png", blank);
    Write(out + "/" + name + "_facemask.png", mask);
    Write(out + "/" + name + "_hairfront.png", front);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "content/portraits";
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i) names.emplace_back(argv[i]);
    if (names.empty())
        names = {"AnNhien", "DiemMy", "TuyetNhi", "man", "AlonMan", "CoupleGirl", "CoupleMan",
                 "FatWoman", "Waitress", "MaMa", "PaPa"};
    auto window = Window::Create({"portraits", 1280, 720, false, false, false});
    if (!window) return 1;
    auto gl = GLRenderer::Create(window->isGles());
    if (!gl) return 1;
    Screen::SetSize(1280, 720);
    Prefs::SetInt("AVATAR_SHOW", 0);  // the characters' own heads
    for (const std::string& n : names)
        if (int rc = Portraits(*window, *gl, out, n)) return rc;
    return 0;
}
