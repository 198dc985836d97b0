// Draws every story character side by side (and close-ups of their heads) through the GL
// renderer and writes PNGs, to check the looks by eye; or a level of the story at its question:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/tools/character_sheet out_dir [state]
//   xvfb-run -a -s "-screen 0 1280x720x24" build/tools/character_sheet out_dir --level N [girl 1-3]
//   xvfb-run -a -s "-screen 0 1280x720x24" build/tools/character_sheet out_dir --sheet NAME...
//   xvfb-run -a -s "-screen 0 1280x720x24" build/tools/character_sheet out_dir --clips NAME...
// The sheet of a modelled character: NAME_turns.png (the procedural look for comparison, then
// the model from the front, three-quarter, side and back) and NAME_faces.png (neutral, blink,
// talking, happy, sad, surprised, shy, angry).
// The clip strips: out_dir/clips/STATE.png for every story state (spaces in the name as "_"),
// each second of the clip one row of ten frames (10 frames a second), one band of rows per
// character named, in the order given.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <cstdlib>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/core/DataDir.h"
#include "engine/core/Localization.h"
#include "engine/platform/GLRenderer.h"
#include "engine/platform/TextRenderer.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/draw/SceneRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "game/characters/CharacterBuilder.h"
#include "game/characters/CharacterFace.h"
#include "game/characters/CharacterFactory.h"
#include "game/characters/StoryClips.h"
#include "engine/platform/PngWriter.h"
#include "game/story/Player.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"

using namespace kemora;

namespace {

void Shoot(World& world, Window& window, GLRenderer& gl, SceneRenderer& scene, const std::string& path) {
    world.Step(1.0 / 60.0);
    scene.SetDrawable(window.drawableWidth(), window.drawableHeight(), 1.0f);
    scene.RenderFrame();
    if (gl.CaptureToPng(path)) std::printf("wrote %s\n", path.c_str());
}

// Plays a level from its start until its director stops at the question, then shoots it.
int LevelShot(Window& window, GLRenderer& gl, const std::string& out, int level, int girl) {
    char dir[] = "/tmp/kemora-shot-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    DataDir::Override(dir);
    Prefs::SetInt("GIRL_TYPE", girl);
    Prefs::SetInt("LEVEL_" + std::to_string(girl), level);
    Prefs::SetInt("AVATAR_SHOW", 0);
    Localization::Load(ContentDir::File("loc"));
    World world;
    Options options;
    RegisterScenes(world, options);
    world.LoadSceneNow(kLevelScene);
    for (int f = 0; f < 60 * 90; ++f) {
        world.Step(1.0 / 60.0);
        bool paused = false;
        for (auto* d : world.FindObjectsOfType<PlayableDirector>())
            paused |= d->state() == PlayState::Paused && d->time() > 1.0;
        if (paused) break;
    }
    auto text = TextRenderer::Create(gl);
    SceneRenderer scene(world, gl, text.get());
    for (int f = 0; f < 60 * 6; ++f) world.Step(1.0 / 60.0);  // the answers come in
    char name[64];
    std::snprintf(name, sizeof name, "/level_%02d_girl%d.png", level, girl);
    Shoot(world, window, gl, scene, out + name);
    return 0;
}

GameObject* SheetCamera(World& world) {
    GameObject* camObj = world.CreateObject("Main Camera");
    camObj->tag = "MainCamera";
    auto* cam = camObj->AddComponent<Camera>();
    cam->backgroundColor = {0.99f, 0.93f, 0.90f, 1};
    camObj->transform().localRotation = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
    return camObj;
}

int Sheet(Window& window, GLRenderer& gl, const std::string& out, const std::string& name) {
    CharacterDesc d = LoadCharacterDesc(name);
    if (d.model.empty()) {
        std::fprintf(stderr, "%s names no model\n", name.c_str());
        return 1;
    }
    {
        World world;
        GameObject* camObj = SheetCamera(world);
        camObj->GetComponent<Camera>()->orthographicSize = 1.15f;
        camObj->transform().localPosition = {0, 0.95f, 10};
        const float yaw[] = {0, 0, 40, 90, 180};
        for (int i = 0; i < 5; ++i) {
            GameObject* c = i == 0 ? BuildCharacterObjects(world, d, "procedural", nullptr).root.get()
                                   : BuildCharacterFromFile(world, name, "model" + std::to_string(i), nullptr);
            c->transform().localPosition = {1.7f - 0.8f * float(i) - (i > 0 ? 0.15f : 0.0f), 0, 0};
            c->transform().localRotation = glm::angleAxis(glm::radians(yaw[i]), glm::vec3(0, 1, 0));
            if (auto* f = c->GetComponentInChildren<CharacterFace>()) f->blinking = false;
        }
        // Counted before the upload releases the meshes' streams. Triangles of one figure of each look (the procedural one, then the model).
        size_t tris[2] = {0, 0};
        for (auto* r : world.FindObjectsOfType<MeshRenderer>())
            for (Transform* t = &r->transform(); t; t = t->parent())
                if (t->gameObject().name == "procedural" || t->gameObject().name == "model1") {
                    tris[t->gameObject().name == "model1"] += r->mesh ? r->mesh->indices.size() / 3 : 0;
                    break;
                }
        for (auto* r : world.FindObjectsOfType<SkinnedMeshRenderer>()) {
            const std::string& owner = r->transform().parent()->gameObject().name;
            if (owner == "procedural" || owner == "model1") tris[owner == "model1"] += r->mesh->indices.size() / 3;
        }
        std::printf("%s: %zu triangles procedural, %zu modelled\n", name.c_str(), tris[0], tris[1]);
        SceneRenderer scene(world, gl, nullptr);
        for (int i = 0; i < 5; ++i) world.Step(1.0 / 60.0);
        Shoot(world, window, gl, scene, out + "/" + name + "_turns.png");
    }
    {
        World world;
        GameObject* camObj = SheetCamera(world);
        camObj->GetComponent<Camera>()->orthographicSize = 0.95f;
        const float headY = d.legLength + 0.07f + d.torsoLength + 0.035f + d.headRadius * 0.8f;
        camObj->transform().localPosition = {0, headY - 0.45f, 10};
        const FaceExpression faces[] = {FaceExpression::Neutral, FaceExpression::Neutral, FaceExpression::Neutral,
                                        FaceExpression::Happy,   FaceExpression::Sad,     FaceExpression::Surprised,
                                        FaceExpression::Shy,     FaceExpression::Angry};
        for (int i = 0; i < 8; ++i) {
            GameObject* c = BuildCharacterFromFile(world, name, "face" + std::to_string(i), nullptr);
            c->transform().localPosition = {1.2f - 0.8f * float(i % 4), i < 4 ? 0.0f : -0.9f, 0};
            c->transform().localRotation = glm::angleAxis(glm::radians(12.0f), glm::vec3(0, 1, 0));
            auto* f = c->GetComponentInChildren<CharacterFace>();
            if (!f) return 1;
            f->blinking = false;
            f->expression = faces[i];
            f->eyesShut = i == 1;
            f->talking = i == 2;
        }
        SceneRenderer scene(world, gl, nullptr);
        // A moment in which the talking mouth is open.
        for (int i = 0; i < 60; ++i) {
            world.Step(1.0 / 60.0);
            bool open = true;
            for (auto* f : world.FindObjectsOfType<CharacterFace>())
                if (f->talking && f->weights()[static_cast<int>(FaceMorph::MouthOpen)] < 1.0f) open = false;
            if (open && i > 3) break;
        }
        scene.SetDrawable(window.drawableWidth(), window.drawableHeight(), 1.0f);
        scene.RenderFrame();
        std::string path = out + "/" + name + "_faces.png";
        if (gl.CaptureToPng(path)) std::printf("wrote %s\n", path.c_str());
    }
    return 0;
}

// Every story clip as strips of frames at 10 a second.
int ClipStrips(Window& window, GLRenderer& gl, const std::string& out, const std::vector<std::string>& names) {
    constexpr int kPerRow = 10;
    constexpr float kCell = 0.9f;      // metres of stage per frame
    constexpr float kBandLow = -0.1f;  // the band of each row kept, metres above the ground
    constexpr float kBandHigh = 2.25f;
    const std::string dir = out + "/clips";
    std::filesystem::create_directories(dir);
    for (const std::string& state : StoryStateNames()) {
        auto clip = StoryClip(state);
        if (!clip) continue;
        const int frames = clip->loop ? std::max(1, static_cast<int>(std::ceil(clip->length * 10.0f - 1e-3f)))
                                      : static_cast<int>(std::floor(clip->length * 10.0f + 1e-3f)) + 1;
        const int rows = (frames + kPerRow - 1) / kPerRow;
        std::vector<std::uint8_t> image;
        int width = 0;
        for (const std::string& name : names) {
            World world;
            GameObject* camObj = SheetCamera(world);
            auto* cam = camObj->GetComponent<Camera>();
            const float aspect = float(window.drawableWidth()) / float(std::max(1, window.drawableHeight()));
            cam->orthographicSize = kCell * kPerRow / aspect * 0.5f;
            const float centreY = (kBandLow + kBandHigh) * 0.5f;
            camObj->transform().localPosition = {0, centreY, 10};
            std::vector<GameObject*> figures;
            for (int i = 0; i < kPerRow; ++i) {
                GameObject* c = BuildCharacterFromFile(world, name, name + std::to_string(i), nullptr);
                c->transform().localPosition = {kCell * (float(kPerRow - 1) * 0.5f - float(i)), 0, 0};
                // Turned well toward the side, so limbs swinging forward and back read.
                c->transform().localRotation = glm::angleAxis(glm::radians(-60.0f), glm::vec3(0, 1, 0));
                if (auto* f = c->GetComponentInChildren<CharacterFace>()) f->blinking = false;
                auto* a = c->GetComponent<Animator>();
                a->Play(state);
                a->SetEnabled(false);  // posed by hand below, frame by frame
                figures.push_back(c);
            }
            SceneRenderer scene(world, gl, nullptr);
            for (int r = 0; r < rows; ++r) {
                for (int i = 0; i < kPerRow; ++i) {
                    const int k = r * kPerRow + i;
                    figures[i]->SetActive(k < frames);
                    if (k >= frames) continue;
                    Pose pose;
                    clip->Sample(float(k) / 10.0f, pose);
                    pose.ApplyTo(figures[i]->GetComponent<Animator>()->skeleton);
                }
                world.Step(1.0 / 60.0);
                scene.SetDrawable(window.drawableWidth(), window.drawableHeight(), 1.0f);
                scene.RenderFrame();
                std::vector<std::uint8_t> px;
                int w = 0, h = 0;
                if (!gl.ReadPixels(px, w, h)) return 1;
                // The band between kBandLow and kBandHigh, with a thin line under it.
                const float metresPerPixel = 2.0f * cam->orthographicSize / float(h);
                const int y0 = std::clamp(static_cast<int>(h * 0.5f - (kBandHigh - centreY) / metresPerPixel), 0, h);
                const int y1 = std::clamp(static_cast<int>(h * 0.5f + (centreY - kBandLow) / metresPerPixel), y0, h);
                width = w;
                image.insert(image.end(), px.begin() + std::ptrdiff_t(y0) * w * 4, px.begin() + std::ptrdiff_t(y1) * w * 4);
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c) image[image.size() - std::size_t(w - x) * 4 + c] = 200;
            }
        }
        std::string file = state;
        std::replace(file.begin(), file.end(), ' ', '_');
        const std::string path = dir + "/" + file + ".png";
        const int height = width ? static_cast<int>(image.size() / (std::size_t(width) * 4)) : 0;
        // Written at half size (a 2x2 average): the strips are for reading poses, and stay small.
        const int hw = width / 2, hh = height / 2;
        std::vector<std::uint8_t> half(std::size_t(hw) * hh * 4);
        for (int y = 0; y < hh; ++y)
            for (int x = 0; x < hw; ++x)
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int xx, int yy) { return int(image[(std::size_t(yy) * width + xx) * 4 + c]); };
                    half[(std::size_t(y) * hw + x) * 4 + c] = static_cast<std::uint8_t>(
                        (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) / 4);
                }
        if (!hw || !hh || !WritePngRgba(path, hw, hh, half.data())) return 1;
        std::printf("wrote %s (%d frames)\n", path.c_str(), frames);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : ".";
    std::string state = argc > 2 ? argv[2] : "idie";
    auto window = Window::Create({"characters", 1280, 720, false, false, false});
    if (!window) return 1;
    auto gl = GLRenderer::Create(window->isGles());
    if (!gl) return 1;
    Screen::SetSize(1280, 720);
    if (state == "--level")
        return LevelShot(*window, *gl, out, argc > 3 ? std::atoi(argv[3]) : 0, argc > 4 ? std::atoi(argv[4]) : 1);
    if (state == "--clips") {
        Prefs::SetInt("AVATAR_SHOW", 0);
        std::vector<std::string> names(argv + 3, argv + argc);
        if (names.empty()) names = {"man", "AnNhien"};
        return ClipStrips(*window, *gl, out, names);
    }
    if (state == "--sheet") {
        Prefs::SetInt("AVATAR_SHOW", 0);
        for (int i = 3; i < argc; ++i)
            if (int rc = Sheet(*window, *gl, out, argv[i])) return rc;
        return 0;
    }
    World world;
    Prefs::SetInt("AVATAR_SHOW", 0);  // the characters' own heads, no photos

    GameObject* camObj = world.CreateObject("Main Camera");
    camObj->tag = "MainCamera";
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographicSize = 1.5f;
    cam->backgroundColor = {0.99f, 0.93f, 0.90f, 1};
    camObj->transform().localRotation = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));

    const auto& files = AllCharacterFiles();
    float spacing = 1.05f;
    float x0 = -spacing * float(files.size() - 1) / 2;
    for (size_t i = 0; i < files.size(); ++i) {
        GameObject* c = BuildCharacterFromFile(world, files[i], files[i], nullptr);
        c->transform().localPosition = {x0 + spacing * float(i), 0, 0};
        c->transform().localRotation = glm::angleAxis(glm::radians(i % 2 ? -14.0f : 14.0f), glm::vec3(0, 1, 0));
        if (auto* a = c->GetComponent<Animator>()) a->Play(state);
    }
    SceneRenderer scene(world, *gl, nullptr);
    for (int i = 0; i < 30; ++i) world.Step(1.0 / 60.0);

    cam->orthographicSize = 3.3f;
    camObj->transform().localPosition = {0, 1.0f, 10};
    Shoot(world, *window, *gl, scene, out + "/characters_" + state + ".png");
    // Close-ups: the four leads, then the side characters.
    cam->orthographicSize = 0.7f;
    camObj->transform().localPosition = {x0 + spacing * 1.5f, 1.3f, 10};
    Shoot(world, *window, *gl, scene, out + "/characters_leads.png");
    camObj->transform().localPosition = {x0 + spacing * 5.5f, 1.3f, 10};
    Shoot(world, *window, *gl, scene, out + "/characters_side1.png");
    camObj->transform().localPosition = {x0 + spacing * 8.5f, 1.3f, 10};
    Shoot(world, *window, *gl, scene, out + "/characters_side2.png");
    return 0;
}
