// A small stylised girl built from lathed and spherical meshes: dress bodies for the three
// girls on one skinned renderer, a head, and one hair object per girl.
#include "scenes/menu/MenuGirl.h"

#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/menu/GirlSetup.h"

namespace kemora {

namespace {

glm::vec4 Rgb(unsigned rgb) {
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
            float(rgb & 0xFF) / 255.0f, 1.0f};
}

// A surface of revolution around y from a profile of (radius, height) points, coloured per
// ring, with every vertex bound to bone 0.
std::shared_ptr<const MeshData> Lathe(const std::vector<glm::vec2>& profile,
                                      const std::vector<glm::vec4>& colors) {
    auto m = std::make_shared<MeshData>();
    const int seg = 28;
    for (size_t r = 0; r < profile.size(); ++r) {
        for (int s = 0; s <= seg; ++s) {
            float a = static_cast<float>(s) / seg * 6.2831853f;
            glm::vec2 p = profile[r];
            m->positions.push_back({p.x * std::cos(a), p.y, p.x * std::sin(a)});
            glm::vec2 prev = profile[r == 0 ? 0 : r - 1], next = profile[std::min(r + 1, profile.size() - 1)];
            glm::vec2 t = next - prev;
            glm::vec3 n = glm::normalize(glm::vec3(t.y * std::cos(a), -t.x, t.y * std::sin(a)) + glm::vec3(1e-5f));
            m->normals.push_back(n);
            m->colors.push_back(colors[std::min(r, colors.size() - 1)]);
            m->boneIndices.push_back({0, 0, 0, 0});
            m->boneWeights.push_back({1, 0, 0, 0});
        }
    }
    for (size_t r = 0; r + 1 < profile.size(); ++r)
        for (int s = 0; s < seg; ++s) {
            uint32_t a = static_cast<uint32_t>(r * (seg + 1) + s), b = a + seg + 1;
            m->indices.insert(m->indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    return m;
}

std::shared_ptr<const MeshData> Body(unsigned dress, unsigned trim, float flare, float length) {
    glm::vec4 d = Rgb(dress), t = Rgb(trim), skin = Rgb(0xF6D5C3);
    // The dress from hem to shoulders, then the neck; the legs are separate objects.
    float hem = 1.05f - length;
    std::vector<glm::vec2> profile = {{0.0f, hem + 0.02f},      {flare, hem},
                                      {flare * 0.92f, hem + 0.05f}, {0.24f, 1.2f},
                                      {0.2f, 1.34f},            {0.26f, 1.5f},
                                      {0.22f, 1.62f},           {0.08f, 1.66f},
                                      {0.065f, 1.78f},          {0.0f, 1.8f}};
    std::vector<glm::vec4> colors = {t, t, d, d, t, d, d, skin, skin, skin};
    return Lathe(profile, colors);
}

GameObject* Ball(World& w, Transform& parent, const char* name, glm::vec3 pos, glm::vec3 scale,
                 unsigned color) {
    static const auto sphere = std::make_shared<const MeshData>(MeshData::Sphere(0.5f, 18, 28));
    GameObject* o = w.CreateObject(name, &parent);
    o->transform().localPosition = pos;
    o->transform().localScale = scale;
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = sphere;
    r->material.color = Rgb(color);
    r->material.rim = 0.35f;
    return o;
}

}  // namespace

GirlSetup* AddMenuGirl(World& world) {
    GameObject* root = world.CreateObject("GirlModel");
    root->transform().localPosition = {2.55f, -1.55f, 0.0f};
    root->transform().localRotation = glm::angleAxis(glm::radians(-18.0f), glm::vec3(0, 1, 0));

    GameObject* bodyObj = world.CreateObject("Body", &root->transform());
    auto* body = bodyObj->AddComponent<SkinnedMeshRenderer>();
    body->bones = {bodyObj};
    body->bindPoses = {glm::mat4(1.0f)};  // the mesh is modelled in the body's own space
    body->material.rim = 0.3f;

    for (float x : {-0.08f, 0.08f}) {
        Ball(world, root->transform(), "Leg", {x, 0.45f, 0}, glm::vec3(0.085f, 0.9f, 0.085f), 0xF6D5C3);
        Ball(world, root->transform(), "Shoe", {x, 0.03f, 0.03f}, glm::vec3(0.11f, 0.07f, 0.17f), 0x7A4A52);
    }
    for (float x : {-0.27f, 0.27f}) {
        GameObject* arm = Ball(world, root->transform(), "Arm", {x, 1.28f, 0}, glm::vec3(0.08f, 0.5f, 0.08f), 0xF6D5C3);
        arm->transform().localRotation = glm::angleAxis(glm::radians(x < 0 ? -12.0f : 12.0f), glm::vec3(0, 0, 1));
    }

    GameObject* head = world.CreateObject("Head", &root->transform());
    head->transform().localPosition = {0, 1.98f, 0};
    Ball(world, head->transform(), "Face", {0, 0, 0}, glm::vec3(0.38f, 0.42f, 0.38f), 0xFBE2D3);
    Ball(world, head->transform(), "Blush", {0.1f, -0.05f, 0.16f}, glm::vec3(0.06f, 0.03f, 0.02f), 0xFF9DB0);
    Ball(world, head->transform(), "Blush", {-0.1f, -0.05f, 0.16f}, glm::vec3(0.06f, 0.03f, 0.02f), 0xFF9DB0);
    Ball(world, head->transform(), "Eye", {0.075f, 0.01f, 0.175f}, glm::vec3(0.045f, 0.06f, 0.02f), 0x3A2230);
    Ball(world, head->transform(), "Eye", {-0.075f, 0.01f, 0.175f}, glm::vec3(0.045f, 0.06f, 0.02f), 0x3A2230);

    auto hairObject = [&](const char* name) {
        GameObject* h = world.CreateObject(name, &head->transform());
        h->SetActive(false);
        return h;
    };
    GameObject* hairDreamy = hairObject("HairDreamy");
    Ball(world, hairDreamy->transform(), "Crown", {0, 0.05f, -0.03f}, glm::vec3(0.43f, 0.46f, 0.42f), 0x6B4331);
    Ball(world, hairDreamy->transform(), "Long", {0, -0.3f, -0.1f}, glm::vec3(0.44f, 0.72f, 0.3f), 0x6B4331);
    Ball(world, hairDreamy->transform(), "Clip", {0.17f, 0.14f, 0.12f}, glm::vec3(0.07f), 0xFF9EC1);
    GameObject* hairFunny = hairObject("HairHumorous");
    Ball(world, hairFunny->transform(), "Bob", {0, 0.02f, -0.03f}, glm::vec3(0.46f, 0.46f, 0.43f), 0x9C4E2B);
    Ball(world, hairFunny->transform(), "Bow", {-0.16f, 0.18f, 0.08f}, glm::vec3(0.12f, 0.07f, 0.05f), 0xFF5F86);
    GameObject* hairMature = hairObject("HairMature");
    Ball(world, hairMature->transform(), "Crown", {0, 0.04f, -0.03f}, glm::vec3(0.42f, 0.45f, 0.41f), 0x2D2024);
    Ball(world, hairMature->transform(), "Bun", {0, 0.24f, -0.12f}, glm::vec3(0.2f), 0x2D2024);

    auto* setup = root->AddComponent<GirlSetup>();
    setup->meshBody = body;
    setup->meshBodyDreamy = Body(0xD9C6F5, 0xFFFFFF, 0.42f, 0.35f);
    setup->meshBodyhumorousPersonality = Body(0xFFC857, 0xFF7F96, 0.36f, 0.5f);
    setup->meshBodyMature = Body(0x5F8197, 0xEDE4DA, 0.27f, 0.22f);
    body->mesh = setup->meshBodyDreamy;
    setup->hairDreamy = hairDreamy;
    setup->hairHumorousPersonality = hairFunny;
    setup->hairMature = hairMature;
    setup->head = head;
    return setup;
}

}  // namespace kemora
