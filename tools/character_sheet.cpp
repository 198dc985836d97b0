// Draws every story character side by side (and close-ups of their heads) through the GL
// renderer and writes PNGs, to check the looks by eye; or a level of the story at its question:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/tools/character_sheet out_dir [state]
//   xvfb-run -a -s "-screen 0 1280x720x24" build/tools/character_sheet out_dir --level N [girl 1-3]
#include <cstdio>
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
#include "engine/render/Screen.h"
#include "game/characters/CharacterFactory.h"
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
