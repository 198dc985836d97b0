// Builds the runner stage: bodies and colliders, obstacle templates (bench, puddle, bin,
// flowers), background pieces, the score/progress/game-over panels, the per-level records,
// the per-girl captions, the proposal level's scripted run and the reaction timeline.
#include "engine/render/ContactShadow.h"
#include "scenes/level/MiniGameStage.h"

#include "engine/core/ContentFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/animation/Animator.h"
#include "engine/core/DataDir.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/MeshRenderer.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/characters/CharacterFactory.h"
#include "game/characters/MeshBuilder.h"
#include "game/characters/StoryClips.h"
#include "game/minigame/DinoController.h"
#include "game/minigame/HeartSlider.h"
#include "game/minigame/MiniGameManager.h"
#include "game/minigame/MinigameBg.h"
#include "game/minigame/NetworkWatcher.h"
#include "game/minigame/ObstacleSpawner.h"
#include "game/minigame/ScoreCheck.h"
#include "game/minigame/TexListMiniGame.h"
#include "engine/core/Prefs.h"
#include "game/progress/GirlType.h"
#include "game/progress/MainSetup.h"
#include "game/story/GameManager.h"
#include "game/story/StoryConstants.h"
#include "game/story/TimelineEvent.h"
#include "game/story/UImanager.h"
#include "scenes/level/LevelContent.h"
#include "scenes/level/RunnerBackdrop.h"
#include "scenes/level/SliderGoalLabel.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

using namespace minigame_stage;

namespace {

constexpr int kLevels = story::kLevelCount;
constexpr int kScriptedObstacles = 25;
constexpr float kRunnerZ = -1.3f;
constexpr float kTrackY = -1.7f;  // pavement top below the view's centre (half height 4.5)

std::shared_ptr<const MeshData> Mesh(const std::function<void(MeshBuilder&)>& fn) {
    MeshBuilder b;
    fn(b);
    return b.Finish();
}

void AddMesh(GameObject* o, std::shared_ptr<const MeshData> mesh) { o->AddComponent<MeshRenderer>()->mesh = std::move(mesh); }

// --- obstacle templates: the story's street furniture, base at y = 0 ----------------------
struct ObstacleKind {
    const char* name;
    glm::vec2 size;  // collider, centred above the base
    std::function<void(MeshBuilder&)> mesh;
};

const std::vector<ObstacleKind>& Kinds() {
    static const std::vector<ObstacleKind> kinds = {
        {"Bench", {1.0f, 0.6f}, [](MeshBuilder& b) {
             glm::vec4 wood = HexColour("#9C6B3C"), iron = HexColour("#3B3B45");
             b.Box({0, 0.42f, 0}, {0.5f, 0.05f, 0.22f}, wood);
             b.Box({0, 0.62f, 0.2f}, {0.5f, 0.12f, 0.03f}, wood);
             b.Box({-0.42f, 0.2f, 0}, {0.04f, 0.2f, 0.2f}, iron);
             b.Box({0.42f, 0.2f, 0}, {0.04f, 0.2f, 0.2f}, iron);
         }},
        {"Puddle", {0.9f, 0.25f}, [](MeshBuilder& b) {
             b.Ellipsoid({0, 0.03f, 0}, {0.55f, 0.05f, 0.35f}, HexColour("#5DA9E9"));
             b.Box({0.0f, 0.18f, 0}, {0.04f, 0.18f, 0.04f}, HexColour("#F2C14E"));  // a little warning sign
             b.Box({0.0f, 0.36f, 0}, {0.12f, 0.06f, 0.02f}, HexColour("#F2C14E"));
         }},
        {"Bin", {0.55f, 0.85f}, [](MeshBuilder& b) {
             b.Box({0, 0.38f, 0}, {0.26f, 0.38f, 0.26f}, HexColour("#2E8B57"));
             b.Box({0, 0.8f, 0}, {0.3f, 0.05f, 0.3f}, HexColour("#256F46"));
         }},
        {"Flowers", {0.8f, 0.7f}, [](MeshBuilder& b) {
             b.Box({0, 0.2f, 0}, {0.4f, 0.2f, 0.2f}, HexColour("#B5653A"));
             for (int i = 0; i < 4; ++i)
                 b.Ellipsoid({-0.27f + 0.18f * i, 0.55f, 0}, {0.11f, 0.11f, 0.11f},
                             HexColour(i % 2 ? "#FF8FB1" : "#FFD166"));
         }},
    };
    return kinds;
}

ObjectTemplateRef MakeTemplate(const ObstacleKind& kind) {
    auto mesh = Mesh(kind.mesh);
    auto tpl = std::make_shared<ObjectTemplate>();
    tpl->name = kind.name;
    glm::vec2 size = kind.size;
    std::string name = kind.name;
    tpl->build = [mesh, size, name](World& w) {
        GameObject* o = w.CreateObject(name);
        o->layer = kObstacleLayer;
        AddMesh(o, mesh);
        auto* box = o->AddComponent<BoxCollider2D>();
        box->size = size;
        box->offset = {0.0f, size.y * 0.5f};
        return o;
    };
    return tpl;
}

// --- the runners --------------------------------------------------------------------------
// The physics body with its collider and ground probe, and the story's own character (the man,
// or the chosen girl) as its visual model, driven by the runner controller. The controller's
// head is left to the face billboard, as in the story: the photo takes the head's place when
// there is one, otherwise the 3D head and hair stay.
DinoController* MakeRunner(World& w, Transform* parent, const std::string& name, glm::vec3 at, bool girl,
                           GirlType girlType) {
    GameObject* r = w.CreateObject(name, parent);
    r->layer = girl ? kGirlLayer : 0;
    r->transform().localPosition = at;
    auto* rb = r->AddComponent<Rigidbody2D>();
    rb->gravityScale = 2.0f;
    rb->mass = 1.0f;
    rb->freezeRotation = true;
    r->AddComponent<BoxCollider2D>()->size = {0.6f, 1.0f};
    // Feet at the collider's bottom, facing the obstacles (+x); the mini-game sets the same pose
    // when it shows.
    GameObject* model = BuildCharacter(w, girl ? "girl" : "man", girlType, &r->transform());
    model->transform().localPosition = {0.0f, -0.52f, 0.0f};
    model->transform().SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    // Its shadow lies on the pavement's front face (the track's space), not in the jumping body's.
    if (auto* shadow = model->GetComponent<ContactShadow>()) {
        shadow->ground = &parent->gameObject();
        shadow->groundY = 0.0f;
        shadow->frontZ = kRunnerZ - 1.23f;
    }
    auto* amin = model->GetComponent<Animator>();
    if (amin) {
        amin->runtimeAnimatorController = RunnerController();
        amin->applyRootMotion = false;
        // The girl's runner is never posed by the mini-game: she runs as soon as she shows.
        if (girl) amin->SetBool("isPlay", true);
    }
    GameObject* feet = w.CreateObject("GroundCheck", &r->transform());
    feet->transform().localPosition = {0, -0.5f, 0};
    auto* d = r->AddComponent<DinoController>();
    d->rb = rb;
    d->amin = amin;
    d->groundCheck = feet;
    d->groundCheckRadius = 0.1f;
    d->groundLayer = 1 << kGroundLayer;
    d->issgirl = girl;
    return d;
}

// --- UI helpers ----------------------------------------------------------------------------
GameObject* UiObject(World& w, GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos,
                     glm::vec2 size) {
    GameObject* o = w.CreateObject(name, &parent->transform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return o;
}

Text* UiText(World& w, GameObject* parent, const std::string& name, const std::string& text, glm::vec2 anchor,
             glm::vec2 pos, glm::vec2 size, float fontSize, glm::vec4 color = glm::vec4(1.0f)) {
    GameObject* o = UiObject(w, parent, name, anchor, pos, size);
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->followsReading = true;  // the player's text size
    t->color = color;
    t->raycastTarget = false;
    return t;
}

Image* UiImage(World& w, GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
               glm::vec4 color, float radius = 0) {
    GameObject* o = UiObject(w, parent, name, anchor, pos, size);
    auto* im = o->AddComponent<Image>();
    im->color = color;
    im->cornerRadius = radius;
    im->raycastTarget = false;
    return im;
}

Button* UiButton(World& w, GameObject* parent, const std::string& name, const std::string& label, glm::vec2 pos,
                 std::function<void()> onClick) {
    Image* im = UiImage(w, parent, name, {0.5f, 0.5f}, pos, {240, 72}, HexColour("#FF7AA2"), 36);
    im->raycastTarget = true;
    auto* b = im->gameObject().AddComponent<Button>();
    UiText(w, &im->gameObject(), "Text", label, {0.5f, 0.5f}, {0, 0}, {216, 72}, 30);  // clear of the rounded ends
    b->onClick.AddListener(std::move(onClick));
    return b;
}

std::string Term(const std::string& term, const std::string& fallback) {
    if (term.empty() || !Localization::Has(term, Localization::currentLanguage())) return fallback;
    return Localization::Get(term);
}

// A label showing a term that follows a change of language at once (the fallback when no
// table has the term).
Text* Localize(Text* label, const std::string& term, const std::string& fallback) {
    if (!label) return label;
    if (!term.empty() && LocalizedText::Known(term)) LocalizedText::Apply(*label, term);
    else label->text = fallback;
    return label;
}

// --- captions from content/levels/minigame_captions.json --------------------------------------
constexpr const char* kCaptionsFile = "levels/minigame_captions.json";

struct Captions {
    std::vector<std::pair<int, std::array<std::string, 3>>> levels;
    std::vector<std::pair<float, std::string>> level33;
};

Captions ReadCaptions(const std::string& text, std::vector<ContentFault>& faults, bool& ok) {
    Captions c;
    JsonReader r(kCaptionsFile, faults);
    const size_t before = r.faultCount();
    ok = false;
    std::optional<nlohmann::json> parsed = r.ParseObject(text);
    if (!parsed) return c;
    const nlohmann::json& doc = *parsed;
    if (const auto* levels = r.Object(doc, "levels", "levels"))
        for (auto& [key, v] : levels->items()) {
            std::string where = "levels." + key;
            std::optional<int> level = ParseIntInRange(key, 0, kMaxLevelIndex);
            if (!level) {
                r.Fault(where, "the key must be a level number 0 .. " + std::to_string(kMaxLevelIndex));
                continue;
            }
            if (!v.is_object()) {
                r.Fault(where, "must be an object of the three girls' terms");
                continue;
            }
            std::array<std::string, 3> g;
            for (int i = 0; i < 3; ++i) g[static_cast<size_t>(i)] = r.Text(v, kGirlKeys[i], where).value_or("");
            c.levels.emplace_back(*level, g);
        }
    if (const auto* l33 = r.Array(doc, "level33", "level33"))
        for (size_t i = 0; i < l33->size(); ++i) {
            const auto& e = (*l33)[i];
            std::string where = "level33[" + std::to_string(i) + "]";
            if (!e.is_object()) {
                r.Fault(where, "must be an object");
                continue;
            }
            auto at = r.Number(e, "at", where, false, 0, 3600);
            auto term = r.Text(e, "text", where, false);
            c.level33.emplace_back(static_cast<float>(at.value_or(0.0)), term.value_or(""));
        }
    ok = r.faultCount() == before;
    if (!ok) c = Captions{};
    return c;
}

Captions LoadCaptions(std::vector<ContentFault>& faults, const std::string& root) {
    std::string text, why;
    if (!ReadContentFile(root, kCaptionsFile, text, why)) {
        faults.push_back({kCaptionsFile, "", why});
        return {};
    }
    bool ok = false;
    return ReadCaptions(text, faults, ok);
}

Captions LoadCaptions() {
    std::vector<ContentFault> faults;
    Captions c = LoadCaptions(faults, ContentDir::Path());
    for (const ContentFault& f : faults) Log::Warning("CONTENT: " + f.Line() + "; the runner shows no captions");
    return c;
}

TexListMiniGame* MakeCaption(World& w, GameObject* parent, const std::string& name, const std::array<std::string, 3>& terms,
                             glm::vec2 pos, float fontSize) {
    GameObject* o = UiObject(w, parent, name, {0.5f, 0.5f}, pos, {900, 60});
    auto* list = o->AddComponent<TexListMiniGame>();
    Ref<Text>* slots[3] = {&list->g1, &list->g2, &list->g3};
    for (int i = 0; i < 3; ++i)
        *slots[i] = Localize(UiText(w, o, "g" + std::to_string(i + 1), "", {0.5f, 0.5f}, {0, 0}, {900, 60}, fontSize,
                                    HexColour("#FFF3B0")),
                             terms[static_cast<size_t>(i)], "");
    return list;
}

// --- the track: ground, backdrop, hills and earth --------------------------------------------
// The run itself sits low in the view (the root is put at the camera's centre): the pavement's
// top a third of the way up, so the runner, his jumps and the obstacles fill the middle band and
// the score and captions keep the top.
Transform* BuildTrack(World& w, Transform* rt, RunnerBackdrop& scenery) {
    const RunnerLook look = RunnerLookFor(std::nullopt);  // the pink town until a level's place is known
    GameObject* trackObj = w.CreateObject("Track", rt);
    trackObj->transform().localPosition = {0.0f, kTrackY, 0.0f};
    Transform* track = &trackObj->transform();
    // Ground: a long pavement strip, top at y = 0.
    GameObject* ground = w.CreateObject("Ground", track);
    ground->layer = kGroundLayer;
    ground->transform().localPosition = {0.0f, -0.5f, kRunnerZ};
    auto* gbox = ground->AddComponent<BoxCollider2D>();
    gbox->size = {40.0f, 1.0f};
    AddMesh(ground, RunnerPathMesh(look));
    scenery.path = ground->GetComponent<MeshRenderer>();

    // Its own backdrop, covering the story stage while the run shows: a sky wall far behind,
    // distant hills (or the sea) and the earth under the pavement down past the bottom of the
    // view, all made from the level's place (RunnerBackdrop). The run's camera looks straight
    // along +z through an orthographic view, so what stands in front hides the same part of
    // what is behind wherever it moves: the sky is built in columns that start just under the
    // hills in front of them, or under the pavement's top.
    GameObject* skyObj = w.CreateObject("Backdrop", track);
    AddMesh(skyObj, RunnerSkyMesh(look));
    skyObj->GetComponent<MeshRenderer>()->material.unlit = true;
    scenery.sky = skyObj->GetComponent<MeshRenderer>();
    // Stars and moon, a low sun or rain, in front of the sky.
    GameObject* extras = w.CreateObject("SkyExtras", track);
    AddMesh(extras, RunnerSkyExtrasMesh(look));
    extras->GetComponent<MeshRenderer>()->material.unlit = true;
    extras->GetComponent<MeshRenderer>()->SetEnabled(false);
    scenery.extras = extras->GetComponent<MeshRenderer>();
    GameObject* hills = w.CreateObject("Hills", track);
    AddMesh(hills, RunnerHillsMesh(look));
    scenery.hills = hills->GetComponent<MeshRenderer>();
    GameObject* earth = w.CreateObject("Earth", track);
    AddMesh(earth, RunnerEarthMesh(look));
    scenery.earth = earth->GetComponent<MeshRenderer>();
    return track;
}

// --- the art: background pieces scrolling behind (houses and trees, palms, pines and tents...) --
void BuildBackground(World& w, Transform* track, RunnerBackdrop& scenery) {
    const RunnerLook look = RunnerLookFor(std::nullopt);
    GameObject* bgObj = w.CreateObject("Background", track);
    auto* bg = bgObj->AddComponent<MinigameBg>();
    GameObject* content = w.CreateObject("Pieces", &bgObj->transform());
    GameObject* minMark = w.CreateObject("BgMin", &bgObj->transform());
    minMark->transform().localPosition = {-13.0f, 0, 0};
    GameObject* maxMark = w.CreateObject("BgMax", &bgObj->transform());
    maxMark->transform().localPosition = {13.0f, 0, 0};
    for (int i = 0; i < 9; ++i) {
        GameObject* piece = w.CreateObject("Piece" + std::to_string(i), &content->transform());
        piece->transform().localPosition = {-12.0f + 3.0f * static_cast<float>(i), 0.0f, 3.0f};
        auto [body, glowMesh] = RunnerPieceMeshes(look, i);
        AddMesh(piece, body);
        scenery.pieces.push_back(piece->GetComponent<MeshRenderer>());
        // What glows in it (lit windows, lamps, lanterns) is drawn unlit: bright at night.
        GameObject* glow = w.CreateObject("Glow", &piece->transform());
        AddMesh(glow, glowMesh);
        auto* glowRenderer = glow->GetComponent<MeshRenderer>();
        glowRenderer->material.unlit = true;
        glowRenderer->SetEnabled(glowMesh != nullptr);
        scenery.glows.push_back(glowRenderer);
    }
    bg->content = content;
    bg->min = minMark;
    bg->max = maxMark;
    bg->speed = 1.5f;
}

// --- the runners: the player at his place, the girl just behind (shown at the proposal level),
// the spawn point on the right and the scoring zone behind the runner ---------------------------
struct Runners {
    DinoController* dino;
    DinoController* girl;
    GameObject* spawnPoint;
    ScoreCheck* scoreCheck;
};

Runners BuildRunners(World& w, Transform* track) {
    const GirlType girlType =
        GameManager::instance ? GameManager::instance->girlType : GirlTypeFromStored(Prefs::GetInt("GIRL_TYPE"));
    auto* dino = MakeRunner(w, track, "Runner", {-3.0f, 0.5f, kRunnerZ}, false, girlType);
    auto* girl = MakeRunner(w, track, "GirlRunner", {-4.2f, 0.5f, kRunnerZ - 0.3f}, true, girlType);
    girl->gameObject().SetActive(false);

    // Spawn point on the right, the scoring zone behind the runner.
    GameObject* spawnPoint = w.CreateObject("SpawnPoint", track);
    spawnPoint->transform().localPosition = {9.5f, 0.0f, kRunnerZ};
    GameObject* zone = w.CreateObject("ScoreZone", track);
    zone->transform().localPosition = {-5.5f, 2.0f, kRunnerZ};
    auto* zbox = zone->AddComponent<BoxCollider2D>();
    zbox->size = {0.4f, 8.0f};
    zbox->isTrigger = true;
    auto* scoreCheck = zone->AddComponent<ScoreCheck>();

    return {dino, girl, spawnPoint, scoreCheck};
}

// --- the reactions: the mini-game camera node (close-up at the proposal level) and the
// reaction shown on a hit, with the timeline that plays it ------------------------------------
struct Reactions {
    GameObject* cam;
    GameObject* cams;
    PlayableDirector* director;
};

Reactions BuildReactions(World& w, Transform* rt, Transform* track) {
    GameObject* cam = w.CreateObject("MiniGameCam", rt);
    w.CreateObject("CamRig", &cam->transform());
    w.CreateObject("CamOverlay", &cam->transform());
    GameObject* cams = w.CreateObject("Reactions", track, false);
    cams->transform().localPosition = {-3.0f, 2.2f, kRunnerZ};
    const char* reactionColours[8] = {"#FF5C8A", "#FFB703", "#8ECAE6", "#90BE6D", "#F28482", "#CDB4DB", "#FFD6A5", "#E63946"};
    auto reactionAsset = std::make_shared<TimelineAsset>();
    reactionAsset->name = "minigame_reactions";
    reactionAsset->duration = 2.0;
    for (int i = 0; i < 8; ++i) {
        std::string name = "Reaction" + std::to_string(i);
        GameObject* r = w.CreateObject(name, &cams->transform(), false);
        r->transform().localPosition = {0.35f * static_cast<float>(i % 2 ? 1 : -1), 0.0f, 0.0f};
        glm::vec4 col = HexColour(reactionColours[i]);
        int kind = i % 4;
        AddMesh(r, Mesh([&](MeshBuilder& b) {
                    if (kind == 0) {  // a heart
                        b.Ellipsoid({-0.1f, 0.05f, 0}, {0.13f, 0.13f, 0.06f}, col);
                        b.Ellipsoid({0.1f, 0.05f, 0}, {0.13f, 0.13f, 0.06f}, col);
                        b.Cone({0, 0.02f, 0}, 0.2f, {0, -0.22f, 0}, 0.01f, col, 0.4f);
                    } else if (kind == 1) {  // a star of surprise
                        b.Box({0, 0, 0}, {0.2f, 0.05f, 0.03f}, col);
                        b.Box({0, 0, 0}, {0.05f, 0.2f, 0.03f}, col);
                    } else if (kind == 2) {  // a sweat drop
                        b.Ellipsoid({0, 0, 0}, {0.09f, 0.14f, 0.06f}, col);
                    } else {  // a question mark block
                        b.Box({0, 0.08f, 0}, {0.05f, 0.14f, 0.03f}, col);
                        b.Box({0, -0.17f, 0}, {0.05f, 0.05f, 0.03f}, col);
                    }
                }));
        TrackAsset& g = reactionAsset->AddTrack(TrackType::Group, std::to_string(i));
        TrackAsset& act = g.AddChild(TrackType::Activation, name + " shown");
        act.binding = name;
        act.clips.push_back({0.0, 2.0, {}, {}, {}, {}});
    }
    GameObject* reactionObj = w.CreateObject("ReactionTimeline", rt);
    auto* reaction = reactionObj->AddComponent<PlayableDirector>();
    reaction->playableAsset = reactionAsset;
    reaction->bindingRoot = cams;

    return {cam, cams, reaction};
}

// --- the spawner with the obstacle templates ----------------------------------------------------
ObstacleSpawner* BuildSpawner(World& w, Transform* rt, GameObject* spawnPoint, std::vector<ObjectTemplateRef>& templates) {
    GameObject* spawnerObj = w.CreateObject("Spawner", rt);
    auto* spawner = spawnerObj->AddComponent<ObstacleSpawner>();
    spawner->spawnPoint = spawnPoint;
    for (auto& k : Kinds()) templates.push_back(MakeTemplate(k));
    spawner->staclesRandum = templates;
    return spawner;
}

// --- the panels on a screen canvas: score, progress bar with its heart markers, captions and
// the game-over panel ---------------------------------------------------------------------------
struct Panels {
    GameObject* panel;
    Text* scoreText;
    Slider* progress;
    std::vector<Ref<HeartSlider>> markers;
};

Panels BuildScorePanel(World& w, Transform* rt) {
    GameObject* canvasObj = w.CreateObject("MiniGameCanvas", rt);
    auto* canvas = canvasObj->AddComponent<Canvas>();
    canvas->sortingOrder = 5;
    canvasObj->AddComponent<RectTransform>()->Stretch();
    ui::Reflow(canvas, {840.0f, 1280.0f});  // upright: the bar with its goal label still fits across
    GameObject* panel = UiObject(w, canvasObj, "GameOPanel", {0.5f, 0.5f}, {0, 0}, {1280, 720});
    panel->GetComponent<RectTransform>()->Stretch();
    panel->SetActive(false);

    // Score "n/target" and the progress bar with its heart markers.
    UiImage(w, panel, "ScoreBack", {0.5f, 1.0f}, {0, -48}, {220, 64}, {0.1f, 0.1f, 0.2f, 0.55f}, 32);
    Text* scoreText = UiText(w, panel, "ScoreText", "0", {0.5f, 1.0f}, {0, -48}, {220, 64}, 40);
    GameObject* bar = UiObject(w, panel, "Progress", {0.5f, 1.0f}, {0, -110}, {640, 26});
    ui::Portrait(bar->GetComponent<RectTransform>(), {.anchor = {0.5f, 1.0f}, .position = {0, -215}, .size = {640, 26}});  // under the HUD's second row
    auto* barBack = bar->AddComponent<Image>();
    barBack->color = {1.0f, 1.0f, 1.0f, 0.35f};
    barBack->cornerRadius = 13;
    barBack->raycastTarget = false;
    Image* fill = UiImage(w, bar, "Fill", {0.0f, 0.5f}, {0, 0}, {640, 26}, HexColour("#FF7AA2"), 13);
    fill->GetComponent<RectTransform>()->pivot = {0.0f, 0.5f};
    Image* handle = UiImage(w, bar, "Avatar", {0.0f, 0.5f}, {0, 0}, {34, 34}, HexColour("#FFFFFF"), 17);
    auto* progress = bar->AddComponent<Slider>();
    progress->interactable = false;
    progress->fillRect = fill->GetComponent<RectTransform>();
    progress->handleRect = handle->GetComponent<RectTransform>();
    // The goal at the bar's end: a run's target shows before the first point.
    Image* goalBack = UiImage(w, bar, "Goal", {1.0f, 0.5f}, {44, 0}, {64, 34}, {0.1f, 0.1f, 0.2f, 0.55f}, 17);
    auto* goal = goalBack->gameObject().AddComponent<SliderGoalLabel>();
    goal->slider = progress;
    goal->label = UiText(w, &goalBack->gameObject(), "Text", "", {0.5f, 0.5f}, {0, 0}, {64, 34}, 22);

    std::vector<Ref<HeartSlider>> markers;
    for (int i = 1; i <= 4; ++i) {
        float x = 640.0f * static_cast<float>(i) / 4.0f - 16.0f;
        GameObject* m = UiObject(w, bar, "Heart" + std::to_string(i), {0.0f, 0.5f}, {x, 0}, {30, 30});
        auto* hs = m->AddComponent<HeartSlider>();
        hs->tucOb = &UiImage(w, m, "Tuc", {0.5f, 0.5f}, {0, 0}, {22, 22}, {1, 1, 1, 0.8f}, 11)->gameObject();
        GameObject* tym = &UiImage(w, m, "Tym", {0.5f, 0.5f}, {0, 0}, {30, 30}, HexColour("#FF3366"), 15)->gameObject();
        tym->SetActive(false);
        hs->tymOb = tym;
        hs->avatar = handle->GetComponent<RectTransform>();
        hs->emoji = m->GetComponent<RectTransform>();
        m->SetActive(false);
        markers.emplace_back(hs);
    }

    return {panel, scoreText, progress, std::move(markers)};
}

// The scrolling caption and the fixed one, and the per-level and proposal captions the spawner
// hands out.
void BuildCaptions(World& w, GameObject* panel, ObstacleSpawner* spawner) {
    // The scrolling caption is a ticker under the progress bar: one left-aligned line in a
    // strip wider than the screen, entering at the right edge and leaving past the left one.
    constexpr float kTickerWidth = 1400.0f, kTickerY = -156.0f;
    constexpr float kTickerIn = 640.0f + kTickerWidth * 0.5f;  // its left edge at the right screen edge
    Text* moving = UiText(w, panel, "CaptionMove", "", {0.5f, 1.0f}, {kTickerIn, kTickerY}, {kTickerWidth, 48}, 30,
                          HexColour("#FFF3B0"));
    moving->alignment = TextAlign::Left;
    moving->wrap = false;
    moving->followsReading = false;  // one line scrolling through a strip: never shrunk to fit it
    moving->outlineColor = {0.35f, 0.16f, 0.3f, 0.85f};
    // The fixed caption wraps inside a band over the pavement, clear of the screen's edges.
    Image* band = UiImage(w, panel, "CaptionBand", {0.5f, 0.0f}, {0, 52}, {1040, 76}, {0.12f, 0.08f, 0.2f, 0.45f}, 24);
    Text* fixed = UiText(w, panel, "CaptionFixed", "", {0.5f, 0.0f}, {0, 52}, {980, 70}, 26, {1, 1, 1, 0.95f});
    // Upright the band is narrower and taller: the caption wraps onto more lines.
    ui::Portrait(band, {.anchor = {0.5f, 0.0f}, .position = {0, 90}, .size = {800, 130}});
    ui::Portrait(fixed, {.anchor = {0.5f, 0.0f}, .position = {0, 90}, .size = {760, 124}});
    GameObject* moveEnd = UiObject(w, panel, "CaptionLeftEnd", {0.5f, 1.0f}, {-kTickerIn, kTickerY}, {10, 10});
    GameObject* moveBack = UiObject(w, panel, "CaptionReEnter", {0.5f, 1.0f}, {kTickerIn, kTickerY}, {10, 10});
    // Upright the ticker runs lower, under the bar; it scrolls its upright place then
    // (RectTransform::CurrentAnchoredPosition).
    constexpr float kTickerYUpright = kTickerY - 110.0f;
    ui::Portrait(moving, {.anchor = {0.5f, 1.0f}, .position = {kTickerIn, kTickerYUpright}, .size = {kTickerWidth, 48}});
    ui::Portrait(moveEnd->GetComponent<RectTransform>(), {.anchor = {0.5f, 1.0f}, .position = {-kTickerIn, kTickerYUpright}, .size = {10, 10}});
    ui::Portrait(moveBack->GetComponent<RectTransform>(), {.anchor = {0.5f, 1.0f}, .position = {kTickerIn, kTickerYUpright}, .size = {10, 10}});
    spawner->speedMoveTextShow = 150.0f;  // canvas units a second: about ten seconds across
    spawner->txxtShowMove = moving;
    spawner->txxtShowoNfALSE = fixed;
    spawner->targetTextShowMove = moveEnd;
    spawner->targetTextShowBack = moveBack;

    Captions captions = LoadCaptions();
    spawner->texListMiniGames.resize(kLevels);
    GameObject* captionRoot = UiObject(w, panel, "Captions", {0.5f, 0.5f}, {0, 0}, {10, 10});
    for (auto& [level, terms] : captions.levels) {
        if (level < 0 || level >= kLevels) continue;
        TexListMiniGame* c = MakeCaption(w, captionRoot, "Caption" + std::to_string(level), terms, {0, 0}, 28);
        c->gameObject().SetActive(false);
        spawner->texListMiniGames[static_cast<size_t>(level)] = c;
    }
    // The proposal run's captions appear with scripted obstacles; the content gives them as
    // seconds into the run, at about one obstacle every 1.5 s. They take the ticker's band (that
    // run has no ticker) in three rows, inside the screen for the 20 s of their slow drift.
    for (size_t i = 0; i < captions.level33.size(); ++i) {
        auto& [at, term] = captions.level33[i];
        TexListMiniGame* c = MakeCaption(w, captionRoot, "Level33Caption" + std::to_string(i), {term, term, term},
                                         {120, 212 - 38.0f * static_cast<float>(i % 3)}, 30);
        c->isOther = true;
        // One text serves every girl: the other two stay hidden, or they would print over it.
        for (Ref<Text>* other : {&c->g2, &c->g3})
            if (*other) (*other)->gameObject().SetActive(false);
        c->gameObject().SetActive(false);
        int index = std::max(1, std::min(kScriptedObstacles - 1, static_cast<int>(std::lround(at / 1.5f))));
        spawner->Level33ShowTxxt.push_back({index, c});
    }

}

// The game-over panel (the replay button comes with the manager, the skip buttons from the
// level scene).
Image* BuildGameOver(World& w, GameObject* panel) {
    GameObject* overRoot = UiObject(w, panel, "GameOverRoot", {0.5f, 0.5f}, {0, 0}, {1280, 720});
    overRoot->GetComponent<RectTransform>()->Stretch();
    Image* over = UiImage(w, overRoot, "GameOverPanel", {0.5f, 0.5f}, {0, 0}, {640, 300}, {0.12f, 0.08f, 0.2f, 0.85f}, 28);
    over->raycastTarget = true;
    Localize(UiText(w, &over->gameObject(), "Title", "", {0.5f, 1.0f}, {0, -60}, {600, 60}, 40), "MG_GameOver", "Ối, vấp rồi!");

    return over;
}

// The runner's controls, said before the first jump of every run: from the run's start until the
// player jumps (or trips), in the player's language and for the device's way of jumping.
class JumpHint : public Component {
public:
    Ref<MiniGameManager> manager;
    Ref<GameObject> hint;
    Ref<Text> label;
    bool jumped = false;

protected:
    void LateUpdate() override {
        MiniGameManager* m = manager.get();
        const bool running = m && m->playing && m->gameObject().activeInHierarchy();
        if (running && !wasRunning_) jumped = false;  // a new run
        wasRunning_ = running;
        const bool show = running && !jumped;
        if (show && label) {
            const bool phone = MainSetup::instance && MainSetup::instance->isMobile;
            label->text = phone ? Term("MG_JumpHintPhone", "Chạm màn hình để nhảy")
                                : Term("MG_JumpHintDesktop", "Nhấn Space hoặc chạm để nhảy");
        }
        if (GameObject* h = hint.get(); h && h->activeSelf() != show) h->SetActive(show);
    }

private:
    bool wasRunning_ = false;
};

void BuildJumpHint(World& w, MiniGameManager& m, GameObject* panel) {
    Image* pill = UiImage(w, panel, "JumpHint", {0.5f, 0.5f}, {0, 150}, {640, 64}, {0.12f, 0.08f, 0.2f, 0.72f}, 32);
    Text* label = UiText(w, &pill->gameObject(), "Text", "", {0.5f, 0.5f}, {0, 0}, {600, 64}, 30);
    label->fit = true;
    pill->gameObject().SetActive(false);
    auto* hint = m.gameObject().AddComponent<JumpHint>();
    hint->manager = &m;
    hint->hint = &pill->gameObject();
    hint->label = label;
    Ref<JumpHint> ref(hint);
    if (DinoController* d = m.dino.get())
        d->onJump.AddListener([ref] {
            if (ref) ref->jumped = true;
        });
}

// The desktop skip's caption: "Continue from 18 (−5 ♥)" with the score of the run that ended.
class SkipCaption : public Component {
public:
    Ref<MiniGameManager> manager;
    Ref<Text> caption;
    Ref<Button> button;

protected:
    void LateUpdate() override {
        MiniGameManager* m = manager.get();
        Text* t = caption.get();
        if (!m || !t) return;
        const std::string want = Localization::GetNumbered("MG_ContinueFrom", m->score, "Chạy tiếp từ {n} (−5 ♥)");
        if (t->text != want) t->text = want;
        GameManager* gm = GameManager::instance.get();
        if (Button* b = button.get()) b->interactable = !gm || gm->headSum >= 5;
    }
};

// --- the records: one per level, its target and obstacles ---------------------------------------
void FillRecords(MiniGameManager& m, const std::vector<ObjectTemplateRef>& templates) {
    m.storydt.resize(kLevels);
    for (int L = 0; L < kLevels; ++L) {
        BackSoryData& r = m.storydt[static_cast<size_t>(L)];
        r.levelname = "level " + std::to_string(L);
        r.pointMax = MiniGameManager::TargetFor(L);
        if (L == story::kLastLevel) {
            for (int i = 0; i < kScriptedObstacles; ++i) r.obstaclePrefabs.push_back(templates[static_cast<size_t>((i * 3 + i / 4) % 4)]);
        } else {
            // Each level draws from the furniture of its place: two or three of the four kinds.
            for (size_t k = 0; k < templates.size(); ++k)
                if ((static_cast<int>(k) + L) % 4 != 3) r.obstaclePrefabs.push_back(templates[k]);
        }
    }
}

}  // namespace

GameObject* BuildMiniGameStage(World& w, bool offline) {
    Physics2D::IgnoreLayerCollision(kGirlLayer, kObstacleLayer);
    Physics2D::IgnoreLayerCollision(kGirlLayer, 0);  // the two runners pass through each other

    GameObject* root = w.CreateObject(offline ? "OfflineMiniGame" : "MiniGame", nullptr, false);
    Transform* rt = &root->transform();
    root->transform().localPosition = {0.0f, 0.0f, 0.0f};
    auto* scenery = root->AddComponent<RunnerBackdrop>();
    Transform* track = BuildTrack(w, rt, *scenery);
    BuildBackground(w, track, *scenery);
    Runners runners = BuildRunners(w, track);
    Reactions reactions = BuildReactions(w, rt, track);
    std::vector<ObjectTemplateRef> templates;
    ObstacleSpawner* spawner = BuildSpawner(w, rt, runners.spawnPoint, templates);
    Panels panels = BuildScorePanel(w, rt);
    BuildCaptions(w, panels.panel, spawner);
    Image* over = BuildGameOver(w, panels.panel);

    // --- the manager ---------------------------------------------------------------------------
    auto* m = root->AddComponent<MiniGameManager>();
    m->offline = offline;
    runners.scoreCheck->manager = m;
    spawner->manager = m;
    runners.dino->manager = m;
    if (runners.girl) runners.girl->manager = m;
    Ref<MiniGameManager> mref(m);
    Button* replay = UiButton(w, &over->gameObject(), "Replay", "", {-150, -70}, [mref] {
        if (mref) mref->RestartMiniGame();
    });
    replay->GetComponent<RectTransform>()->sizeDelta = {280, 72};
    if (Text* t = replay->gameObject().GetComponentInChildren<Text>(true)) {
        t->rectTransform()->sizeDelta = {256, 72};
        Localize(t, "MG_Replay", "Chạy lại");
    }
    m->dino = runners.dino;
    m->girl = runners.girl;
    m->spawner = spawner;
    m->scoreText = panels.scoreText;
    m->gameOverPanel = &over->gameObject();
    m->gameOPanelObject = panels.panel;
    m->slider = panels.progress;
    m->heartSliders = panels.markers;
    m->director = reactions.director;
    m->cams = reactions.cams;
    m->cam = reactions.cam;
    FillRecords(*m, templates);
    BuildJumpHint(w, *m, panels.panel);
    over->gameObject().SetActive(false);
    return root;
}

void HandOverSkipButtons(World& w, UImanager& ui, MiniGameManager& m) {
    if (!m.gameOverPanel) return;
    Ref<MiniGameManager> self(&m);
    for (auto entry : {std::pair{ui.skipBtn, false}, std::pair{ui.skipBtnADS, true}}) {
        auto btn = entry.first;
        const bool ads = entry.second;  // a named copy: clang 14 cannot capture bindings
        if (!btn) continue;
        btn->transform().SetParent(&m.gameOverPanel->transform());
        if (auto* rtb = btn->GetComponent<RectTransform>()) {
            rtb->anchorMin = rtb->anchorMax = {0.5f, 0.5f};
            rtb->anchoredPosition = {150, -70};
            rtb->sizeDelta = {280, 72};
        }
        if (auto* b = btn->GetComponent<Button>())
            b->onClick.AddListener([self, ads] {
                if (!self) return;
                if (ads)
                    self->SkipGameADS();
                else
                    self->SkipGame();
            });
        if (!ads && btn->transform().childCount() == 0)
            UiText(w, btn.get(), "Text", Term("MG_Skip", "Bỏ qua (-5 ♥)"), {0.5f, 0.5f}, {0, 0}, {256, 72}, 26);
        // The desktop skip goes on from the points of the run that ended, for 5 hearts: its
        // caption says so with the live score, and it takes no click without the hearts.
        if (!ads) {
            auto* label = btn->AddComponent<SkipCaption>();
            label->manager = self;
            label->caption = btn->GetComponentInChildren<Text>(true);
            label->button = btn->GetComponent<Button>();
        }
    }
}

GameObject* BuildOfflineRunner(World& w) {
    // The offline watcher lives in the level scene itself with a runner of its own: while the
    // device is offline it shows that runner and starts a run, and stops it when the connection
    // returns. The story's runner is never touched by it.
    GameObject* offlineRoot = BuildMiniGameStage(w, true);
    GameObject* watcherObj = w.CreateObject("NetworkWatcher");
    auto* watcher = watcherObj->AddComponent<NetworkWatcher>();
    watcher->miniGameManager = offlineRoot->GetComponent<MiniGameManager>();
    watcher->dinoPanel = offlineRoot;
    return offlineRoot;
}

void AttachMiniGame(TimelineEvent& te, GameObject* runner) { te.miniGame = runner; }

void GiveRunnerPlaces(GameObject* runner, const std::vector<const LevelData*>& levels) {
    auto* scenery = runner ? runner->GetComponent<RunnerBackdrop>() : nullptr;
    if (!scenery) return;
    scenery->places.assign(levels.size(), std::string());
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i]) scenery->places[i] = levels[i]->place;
}

void AddFallPoint(TimelineAsset& asset, const LevelData& level) {
    if (!level.fallPoint) return;
    asset.AddTrack(TrackType::Marker, "fall point").markers.push_back({*level.fallPoint, "StopFall", {}});
}

bool ReadMiniGameCaptions(const std::string& text, std::vector<ContentFault>& faults) {
    bool ok = false;
    ReadCaptions(text, faults, ok);
    return ok;
}

void CheckMiniGameCaptions(const std::string& root, std::vector<ContentFault>& faults) { LoadCaptions(faults, root); }

}  // namespace kemora
