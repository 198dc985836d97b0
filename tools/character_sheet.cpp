// Draws every story character side by side (and close-ups of their heads) through the GL
// renderer and writes PNGs, to check the looks by eye:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/tools/character_sheet out_dir [state]
#include <cstdio>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/platform/GLRenderer.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Screen.h"
#include "game/characters/CharacterFactory.h"

using namespace kemora;

namespace {

void Shoot(World& world, Window& window, GLRenderer& gl, SceneRenderer& scene, const std::string& path) {
    world.Step(1.0 / 60.0);
    scene.SetDrawable(window.drawableWidth(), window.drawableHeight(), 1.0f);
    scene.RenderFrame();
    if (gl.CaptureToPng(path)) std::printf("wrote %s\n", path.c_str());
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
