// Builds the showcase: a spinning lit cube and sphere, a heart sprite and a speech bubble on the
// left; on the right a themed panel with texts, the twelve sound buttons, a toggle (menu music),
// a slider (master volume), a text field, a round avatar and a heart progress bar.
#include "scenes/ShowcaseScene.h"

#include <cmath>
#include <memory>

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/sound/SoundManager.h"
#include "scenes/menu/SoundSetup.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

// Builds the whole demo scene in code, without loading any image file. BuildShowcaseScene adds the
// sound manager, then fills the world half and the panel half, which share no objects. Pictures
// are computed texel by texel into a byte buffer, handed to a texture and wrapped in a sprite by
// KeepSprite, which owns it from then on. Widget callbacks look the sound manager up when they
// run, so they hold no pointer to it and do nothing when it is absent.
const char* const kShowcaseSceneName = "Showcase";

namespace {

// Turns its object around a tilted axis: shows the lighting from every side.
class Spin : public Component {
public:
    glm::vec3 degreesPerSecond{20.0f, 45.0f, 0.0f};

protected:
    void Update() override {
        // The angle comes from the total time, not from adding a step per frame, so the frame rate
        // cannot change the speed. After 2 seconds x is 20 * 2 + 15 = 55 degrees and y is 45 * 2 +
        // 30 = 120.
        transform().SetLocalEulerAngles(degreesPerSecond * float(world().time().time) +
                                        glm::vec3(15.0f, 30.0f, 0.0f));
    }
};

// Procedural art, so the showcase needs no image files.
std::shared_ptr<Texture2D> HeartTexture(int size) {
    auto tex = std::make_shared<Texture2D>(size, size);
    // Four bytes per texel, red, green, blue and alpha, starting fully transparent.
    std::vector<uint8_t> px(size_t(size) * size * 4, 0);
    // The heart is the region where (x² + y² - 1)³ - x²y³ is not above zero, with y pointing up.
    // The centre gives -1 and is inside; the point (0, 1.2) gives about 0.085 and falls in the
    // notch between the lobes.
    auto inside = [](float fx, float fy) {
        float a = fx * fx + fy * fy - 1.0f;
        return a * a * a - fx * fx * fy * fy * fy <= 0.0f;
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // 4 x 4 samples per texel give the outline a smooth edge.
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at the middle of their quarter cells (0.125, 0.375 and so on).
                    // Columns map to -1.3..1.3, and rows run from 1.25 down to -1.25, because row
                    // 0 is the top of the picture while the curve's y grows upward.
                    float fx = (float(x) + (float(sx) + 0.5f) / 4.0f) / float(size) * 2.6f - 1.3f;
                    float fy = 1.25f - (float(y) + (float(sy) + 0.5f) / 4.0f) / float(size) * 2.5f;
                    hits += inside(fx, fy);
                }
            uint8_t* p = &px[(size_t(y) * size + x) * 4];
            // Darkens from 1.0 in the top row to about 0.85 in the bottom one. The factor must not
            // pass 1, or a larger base colour could overflow its byte.
            float shade = 0.85f + 0.15f * (1.0f - (float(y) / float(size)));
            p[0] = uint8_t(229 * shade), p[1] = uint8_t(72 * shade), p[2] = uint8_t(106 * shade);
            // Alpha is the share of samples inside: 16 hits give 255, 8 give 127, none gives 0.
            // Multiplying before dividing matters, since hits / 16 alone would be 0 for all but a
            // full texel.
            p[3] = uint8_t(255 * hits / 16);
        }
    tex->SetPixels(size, size, std::move(px));
    tex->name = "heart";
    return tex;
}

std::shared_ptr<Texture2D> AvatarTexture(int size) {
    auto tex = std::make_shared<Texture2D>(size, size);
    // Filled with 255 so that alpha is already opaque; the loop writes just the three colour
    // bytes.
    std::vector<uint8_t> px(size_t(size) * size * 4, 255);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Dividing by size - 1 makes the last row and column reach exactly 1. The size must
            // therefore be at least 2.
            float u = float(x) / float(size - 1), v = float(y) / float(size - 1);
            uint8_t* p = &px[(size_t(y) * size + x) * 4];
            // A peach-to-pink gradient with a simple face silhouette.
            float dx = u - 0.5f, dyHead = v - 0.42f, dyBody = v - 1.05f;
            bool head = dx * dx + dyHead * dyHead < 0.045f;
            // An ellipse centred below the picture at v = 1.05 with a half height of 0.4, so the
            // shoulders begin at v = 0.65. The head, a circle of radius about 0.21 around v =
            // 0.42, ends just above them.
            bool body = dx * dx * 0.6f + dyBody * dyBody < 0.16f;
            glm::vec3 c = glm::mix(glm::vec3(255, 222, 200), glm::vec3(245, 170, 190), v);
            if (body) c = glm::vec3(232, 117, 143);
            if (head) c = glm::vec3(255, 236, 222);
            p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b);
        }
    tex->SetPixels(size, size, std::move(px));
    tex->name = "avatar";
    return tex;
}

// Sprites outlive the scene objects that show them; the showcase keeps them for the process.
Sprite* KeepSprite(std::shared_ptr<Texture2D> tex) {
    static std::vector<std::unique_ptr<Sprite>> kept;
    // Read the size before the next line moves the texture pointer away.
    glm::vec4 rect(0, 0, float(tex->width()), float(tex->height()));
    // The vector holds pointers, so when it grows the sprites stay where they are and the raw
    // pointers handed out earlier remain valid.
    kept.push_back(Sprite::Create(std::move(tex), rect, {0.5f, 0.5f}));
    return kept.back().get();
}

struct SoundButton {
    const char* label;
    const char* sound;
};
// BuildPanel loops over the same count of 12 in rows of three; change both together.
constexpr SoundButton kSoundButtons[12] = {
    {"Menu", "SHOW_MENU"},          {"Trái tim", "SHOW_HEAD"},     {"Nhận tim", "GET_HEAD"},
    {"Điểm", "SHOW_SCORE_HEAD"},    {"Điểm cao", "SHOW_SCORE_ZE"}, {"Vỗ tay", "SHOW_SCORE_VOTAY"},
    {"Điểm thấp", "SHOW_SCORE_FALSE"}, {"Ngã", "MINIGAME_FALL"},   {"Ghi điểm", "MINIGAME_GET_POINT"},
    {"Cô ấy nói", "GERL_TALK"},     {"Anh nói", "Boy_TALK"},       {"Anh nói 2", "Boy_TALK1"},
};

void BuildWorld(World& world) {
    GameObject* camObj = world.CreateObject("Main Camera");
    camObj->tag = "MainCamera";
    camObj->transform().localPosition = {0, 0, -10};  // looks along +z, +x on its right
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 4.0f;
    cam->backgroundColor = theme::kBackground;

    auto cube = std::make_shared<MeshData>(MeshData::Cube(1.9f));
    GameObject* cubeObj = world.CreateObject("Cube");
    cubeObj->transform().localPosition = {-4.4f, 0.9f, 0};
    auto* mr = cubeObj->AddComponent<MeshRenderer>();
    mr->mesh = cube;
    mr->material.color = theme::kPrimary;
    cubeObj->AddComponent<Spin>();

    auto sphere = std::make_shared<MeshData>(MeshData::Sphere(0.75f));
    GameObject* ball = world.CreateObject("Sphere");
    ball->transform().localPosition = {-2.2f, -1.4f, 0};
    auto* br = ball->AddComponent<MeshRenderer>();
    br->mesh = sphere;
    br->material.color = theme::kAccent;

    GameObject* heart = world.CreateObject("Heart");
    // The camera looks along +z, so z 0.5 puts the heart behind the cube and the sphere, which
    // stand at z 0.
    heart->transform().localPosition = {-5.2f, -2.2f, 0.5f};
    auto* sr = heart->AddComponent<SpriteRenderer>();
    sr->sprite = KeepSprite(HeartTexture(128));
    sr->size = {1.8f, 1.8f};

    // A speech bubble in the world, above the cube.
    GameObject* bubbleObj = world.CreateObject("Bubble");
    bubbleObj->transform().localPosition = {-2.6f, 3.0f, 0.5f};
    // At this scale the 300 x 96 panel below measures 3 x 0.96 world units.
    bubbleObj->transform().localScale = glm::vec3(0.01f);
    bubbleObj->AddComponent<RectTransform>();
    auto* bubble = bubbleObj->AddComponent<Canvas>();
    bubble->renderMode = RenderMode::WorldSpace;
    bubble->worldSize = {300, 96};
    Image* face = ui::MakePanel(bubbleObj->transform(), {.size = {300, 96}}, theme::kPanelTint);
    face->cornerRadius = 44;
    ui::MakeLabel(face->transform(), "Chào anh!", {.size = {280, 80}}, 36, theme::kText);
}

void BuildPanel(World& world) {
    Canvas* canvas = ui::MakeCanvas(world, "ShowcaseCanvas");
    Transform& root = canvas->transform();
    // Anchor and pivot are both the middle of the right edge, so the panel keeps a gap of 24 units
    // from the screen's right side at any width.
    Image* panel = ui::MakePanel(root, {.anchor = {1, 0.5f}, .position = {-24, 0},
                                        .size = {660, 688}, .pivot = {1, 0.5f}});
    Transform& p = panel->transform();
    // Places a widget by its top left corner, measured right and down from the panel's top left
    // corner. Canvas y grows upward, hence the minus sign.
    auto top = [](float x, float y, glm::vec2 size) {
        return ui::Place{.anchor = {0, 1}, .position = {x, -y}, .size = size, .pivot = {0, 1}};
    };
    ui::MakeLabel(p, "Kemora", top(30, 18, {600, 60}), theme::kTitleSize, theme::kPrimaryDark)->bold = true;
    ui::MakeLabel(p, "Tuyết Nhi, Diễm My, An Nhiên — Mới chơi", top(30, 82, {600, 44}), 28);
    ui::MakeLabel(p, "<color=#E5486A>♥ 120</color> hearts · <b>New game</b>", top(30, 128, {600, 40}),
                  28, theme::kTextMuted);

    for (int i = 0; i < 12; ++i) {
        // Fills the grid row by row. Button 7 gets column 1, row 2, so x = 30 + 204 = 234 and y =
        // 184 + 132 = 316. The steps leave gaps of 12 and 10 units between buttons.
        int col = i % 3, row = i / 3;
        const SoundButton& b = kSoundButtons[i];
        // The callback captures its own copy of the name.
        std::string sound = b.sound;
        ui::MakeButton(p, b.label, top(30 + float(col) * 204, 184 + float(row) * 66, {192, 56}),
                       [sound] {
                           if (SoundManager* m = SoundManager::instance.get()) m->PlaySFXUI(sound);
                       },
                       row % 2 == 0 ? ui::ButtonStyle::Primary : ui::ButtonStyle::Secondary);
    }

    ui::MakeToggle(p, "Nhạc nền", top(30, 460, {260, 56}), true, [](bool on) {
        if (SoundManager* m = SoundManager::instance.get()) {
            // Switching on goes through the manager; switching off stops the background source
            // directly, if there is one.
            if (on) {
                m->PlayMusic();
            } else if (AudioSource* bg = m->audioSourceBG.get()) {
                bg->Stop();
            }
        }
    });
    ui::MakeLabel(p, "Âm lượng", top(300, 460, {150, 56}), 28, theme::kText, TextAlign::Left);
    // The volume goes straight to the mixer, so the slider works without a sound manager.
    ui::MakeSlider(p, top(440, 460, {190, 56}), 0.8f,
                   [](float v) { AudioSystem::mixer().SetMasterVolume(v); });

    ui::MakeInput(p, "Tên của bạn…", top(30, 536, {480, 64}));
    Image* avatar = ui::MakeImage(p, KeepSprite(AvatarTexture(96)), top(536, 532, {72, 72}), true);
    avatar->outlineWidth = 3;
    avatar->outlineColor = theme::kPrimary;

    ui::MakeLabel(p, "♥", top(30, 618, {40, 48}), 36, theme::kHeart);
    Image* track = ui::MakePanel(p, top(80, 630, {550, 26}), theme::kTrack, false);
    track->cornerRadius = 13;
    // The fill has the track's full size and shares its left edge; fillAmount decides how much is
    // drawn, here 0.65 * 550, about 357 units.
    Image* fill = ui::MakePanel(track->transform(), {.anchor = {0, 0.5f}, .size = {550, 26},
                                                     .pivot = {0, 0.5f}},
                                theme::kHeart, false);
    fill->cornerRadius = 13;
    fill->fillMethod = FillMethod::Horizontal;
    fill->fillAmount = 0.65f;
}

}  // namespace

void BuildShowcaseScene(World& world) {
    AddSoundManager(world);
    BuildWorld(world);
    BuildPanel(world);
}

}  // namespace kemora
