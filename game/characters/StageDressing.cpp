// Stage dressing: facing, emoji and thought bubbles.
#include "game/characters/StageDressing.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/characters/MeshBuilder.h"
#include "game/effects/EmojiEffect.h"
#include "game/effects/ThinkEffct.h"

namespace kemora {

// Turns actors by setting their rotations, and builds emoji and thought bubbles as child objects
// that an effect component on the given object animates. Facing sums an actor's offsets to the
// others along the sideways axis and turns by the sign, so actors at 0, 1 and 5 get 6, 3 and -9,
// and the middle one turns toward its far neighbour. Actors must be non-null, and `toCamera` needs
// a horizontal part, since a zero vector cannot be normalised. DressEmoji takes its mesh from
// EmojiMesh, while DressThink lays out canvas images instead.
void FaceActorsToEachOther(const std::vector<GameObject*>& actors, glm::vec3 toCamera, float turnDegrees) {
    glm::vec3 cam = glm::normalize(glm::vec3(toCamera.x, 0, toCamera.z));
    glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0, 1, 0), cam));  // +x seen from above
    for (GameObject* a : actors) {
        float sum = 0;
        int n = 0;
        for (GameObject* b : actors)
            if (b != a) {
                sum += glm::dot(b->transform().localPosition - a->transform().localPosition, side);
                ++n;
            }
        // An actor alone, or one balanced between the others, has no side to turn to and looks
        // straight toward the camera; the small threshold keeps rounding noise from choosing a
        // side.
        float turn = n == 0 || std::abs(sum) < 1e-3f ? 0.0f : glm::radians(turnDegrees) * (sum > 0 ? 1.0f : -1.0f);
        glm::vec3 dir = cam * std::cos(turn) + side * std::sin(turn);
        // quatLookAt points the local -z axis along its argument in glm's default right-handed
        // setup, so negating the direction leaves the actor's +z front on `dir`.
        a->transform().localRotation = glm::quatLookAt(-dir, glm::vec3(0, 1, 0));
    }
}

namespace {

std::shared_ptr<const MeshData> EmojiMesh(const std::string& kind) {
    MeshBuilder mb;
    const glm::vec4 yellow{1.0f, 0.84f, 0.25f, 1}, dark{0.25f, 0.15f, 0.1f, 1};
    if (kind == "heart") {
        const glm::vec4 red{0.95f, 0.25f, 0.4f, 1};
        mb.Ellipsoid({-0.085f, 0.05f, 0}, {0.11f, 0.11f, 0.07f}, red);
        mb.Ellipsoid({0.085f, 0.05f, 0}, {0.11f, 0.11f, 0.07f}, red);
        mb.Cone({0, -0.17f, 0}, 0.005f, {0, 0.04f, 0}, 0.175f, red, 0.4f, 16);
        return mb.Finish();
    }
    if (kind == "sweat") {
        const glm::vec4 blue{0.45f, 0.75f, 1.0f, 1};
        mb.Ellipsoid({0, -0.04f, 0}, {0.08f, 0.09f, 0.05f}, blue);
        mb.Cone({0, 0.12f, 0}, 0.004f, {0, -0.02f, 0}, 0.075f, blue, 0.6f, 12);
        return mb.Finish();
    }
    // Kinds other than heart and sweat share this face; an unknown name gets the yellow one with
    // the downturned mouth.
    glm::vec4 face = kind == "angry" ? glm::vec4(1.0f, 0.45f, 0.35f, 1) : yellow;
    mb.Ellipsoid({0, 0, 0}, {0.16f, 0.16f, 0.08f}, face, 10, 14);
    for (float s : {1.0f, -1.0f}) {
        float eh = kind == "surprise" ? 0.035f : 0.025f;
        mb.Ellipsoid({s * 0.055f, 0.035f, 0.07f}, {0.02f, eh, 0.015f}, dark, 5, 6);
        if (kind == "angry")
            mb.Box({s * 0.055f, 0.085f, 0.07f}, {0.035f, 0.008f, 0.01f}, dark,
                   glm::mat3(glm::rotate(glm::mat4(1.0f), s * -0.5f, glm::vec3(0, 0, 1))));
    }
    if (kind == "surprise") {
        mb.Ellipsoid({0, -0.06f, 0.07f}, {0.03f, 0.04f, 0.015f}, dark, 5, 6);
    } else {
        // Smile (up) or sad (down): a bent row of small beads.
        float bend = kind == "smile" ? -1.0f : 1.0f;
        for (int i = -2; i <= 2; ++i) {
            float x = float(i) * 0.022f;
            // For a smile the middle bead is lowest, -0.055 - 0.0048 * 4 = -0.0742, while the end
            // beads stay at -0.055; the other sign lifts the middle to -0.0358.
            mb.Ellipsoid({x, -0.055f + bend * (0.0012f * float(4 - i * i)) * 4.0f, 0.072f}, glm::vec3(0.013f), dark, 4, 5);
        }
    }
    if (kind == "sad")
        mb.Ellipsoid({0.1f, -0.02f, 0.07f}, {0.02f, 0.03f, 0.01f}, glm::vec4(0.5f, 0.8f, 1, 1), 4, 6);
    return mb.Finish();
}

}  // namespace

void DressEmoji(GameObject& object, const std::string& kind) {
    World& w = object.world();
    // The mesh goes on a child so that the pulse has a transform of its own to scale, apart from
    // the object's.
    GameObject* icon = w.CreateObject("icon", &object.transform());
    icon->transform().localScale = glm::vec3(1.4f);
    auto* r = icon->AddComponent<MeshRenderer>();
    r->mesh = EmojiMesh(kind);
    r->material.rim = 0.15f;
    auto* pulse = object.AddComponent<EmojiEffect>();
    pulse->target = icon;
    pulse->maxScale = 1.6f;
    pulse->minScale = 1.2f;
}

void DressThink(GameObject& object) {
    World& w = object.world();
    auto* canvas = object.AddComponent<Canvas>();
    canvas->renderMode = RenderMode::WorldSpace;
    canvas->worldSize = {1.0f, 0.7f};
    auto* rt = object.AddComponent<RectTransform>();
    rt->sizeDelta = {100.0f, 70.0f};
    // 100 by 70 canvas units at a scale of 0.01 come to the 1.0 by 0.7 of `worldSize`, so these
    // three values must change together.
    object.transform().localScale = glm::vec3(0.01f);
    std::vector<Ref<Image>> variants;
    for (int v = 0; v < 2; ++v) {
        GameObject* cloud = w.CreateObject(v == 0 ? "cloud round" : "cloud wide", &object.transform());
        auto* crt = cloud->AddComponent<RectTransform>();
        crt->sizeDelta = v == 0 ? glm::vec2(70.0f, 60.0f) : glm::vec2(100.0f, 56.0f);
        auto* img = cloud->AddComponent<Image>();
        img->color = {1, 1, 1, 0.96f};
        img->cornerRadius = v == 0 ? 30.0f : 28.0f;
        img->outlineColor = {0.55f, 0.5f, 0.6f, 1};
        img->outlineWidth = 2.5f;
        img->raycastTarget = false;
        // The little trail of bubbles toward the thinker's head.
        for (int i = 0; i < 2; ++i) {
            // Parented to the cloud so the trail follows its variant; the dots go from 14 wide at
            // (-30, -36) to 9 wide at (-42, -48).
            GameObject* dot = w.CreateObject("dot", &cloud->transform());
            auto* drt = dot->AddComponent<RectTransform>();
            drt->sizeDelta = glm::vec2(14.0f - 5.0f * float(i));
            drt->anchoredPosition = {-30.0f - 12.0f * float(i), -36.0f - 12.0f * float(i)};
            auto* di = dot->AddComponent<Image>();
            di->circle = true;
            di->color = {1, 1, 1, 0.96f};
            di->outlineColor = img->outlineColor;
            di->outlineWidth = 2.0f;
            di->raycastTarget = false;
        }
        variants.push_back(img);
    }
    object.AddComponent<ThinkEffct>()->images = variants;
}

}  // namespace kemora
