// The modelled cast: the shipped .glb files load as character models with the joints of their
// descriptions, faces that change with their shape keys, and a model that cannot be used gives
// one line, the procedural character, and a content check report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/animation/Animator.h"
#include "engine/core/DataDir.h"
#include "engine/draw/SceneRenderer.h"
#include "engine/platform/NullRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/characters/CharacterBuilder.h"
#include "game/characters/CharacterDesc.h"
#include "game/characters/CharacterFace.h"
#include "game/characters/CharacterFactory.h"
#include "game/characters/ModelCharacter.h"
#include "game/story/GameManager.h"
#include "game/story/Player.h"
#include "scenes/level/ContentCheck.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

namespace fs = std::filesystem;

// Loads .glb models and builds them in a TestWorld, beside the procedural rig where joints are
// compared. A description's model supplies the meshes when it loads and fits, and the procedural
// builder takes over when it does not. The face tests set flags on GameManager, CharacterFace or
// the animator, step frames so the face updates, then read its weights and the head renderer's
// mesh. Two tests point ContentDir at a temporary folder and put the shipped one back right after
// building, since later loads go through the same setting.
const char* const kModelled[] = {"AnNhien",  "DiemMy",     "TuyetNhi",  "man",      "AlonMan",
                                 "CoupleGirl", "CoupleMan", "FatWoman", "Waitress", "MaMa",
                                 "PaPa",     "AnNhien_wedding", "DiemMy_wedding", "TuyetNhi_wedding"};

// World position of every bone of a built character, in HumanBone order.
std::vector<glm::vec3> BonePlaces(const Animator& a) {
    std::vector<glm::vec3> out;
    // The list index is the HumanBone value, so two characters can be compared entry by entry.
    // Get's result is used unchecked, which makes a complete skeleton a precondition.
    for (int i = 0; i < kHumanBoneCount; ++i) out.push_back(a.skeleton.Get(static_cast<HumanBone>(i))->position());
    return out;
}

// Takes each model through loading, joints, triangle count, skin weights and named nodes in turn.
// A failed ASSERT ends the whole test, so the characters after it go unchecked, while a failed
// EXPECT lets the loop carry on.
TEST(ModelCharacterTest, TheShippedCastLoadsWithTheJointsOfItsDescriptionAndStaysInBudget) {
    TestWorld tw;
    for (const char* name : kModelled) {
        SCOPED_TRACE(name);
        CharacterDesc d = LoadCharacterDesc(name);
        // The path follows from the name: "man" must give "models/man.glb".
        ASSERT_EQ(d.model, std::string("models/") + name + ".glb");
        CharacterModelLoad load = LoadCharacterModel(ContentDir::Path(), d.model);
        ASSERT_TRUE(load.model) << load.error;
        const ModelFile& m = *load.model;

        // The model's joints sit where the procedural rig puts them, so clips and IK fit.
        GameObject* procedural = BuildCharacterObjects(tw.world(), d, "p", nullptr).root.get();
        // Both versions are built from the same description with no parent, so their world
        // positions can be compared without any offset.
        GameObject* modelled = BuildModelCharacterObjects(tw.world(), m, "m", nullptr).root.get();
        auto a = BonePlaces(*procedural->GetComponent<Animator>()), b = BonePlaces(*modelled->GetComponent<Animator>());
        for (int i = 0; i < kHumanBoneCount; ++i)
            EXPECT_LT(glm::distance(a[i], b[i]), 0.002f) << BoneName(static_cast<HumanBone>(i));

        // Triangles: a budget of 6000 for the whole character.
        size_t tris = 0;
        // The parts of every mesh add up, hair and head included. Three indices make one triangle,
        // so a character with 18000 indices is exactly at the limit and still passes.
        for (const ModelMesh& mesh : m.meshes)
            for (const ModelPart& p : mesh.parts) tris += p.mesh.indices.size() / 3;
        EXPECT_LE(tris, 6000u);
        // The lower bound catches a model that loads but is nearly empty.
        EXPECT_GT(tris, 1000u);

        // The body: smooth weights (some vertices share bones), each summing to one, and
        // every vertex coloured.
        std::shared_ptr<const MeshData> body = ModelBodyMesh(m);
        ASSERT_TRUE(body);
        size_t blended = 0;
        for (size_t i = 0; i < body->positions.size(); ++i) {
            glm::vec4 w = body->boneWeights[i];
            ASSERT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-3f);
            // Counts a vertex as blended when its first weight is under 0.95: (0.7, 0.3, 0, 0)
            // counts, (1, 0, 0, 0) does not.
            if (w.x < 0.95f) ++blended;
            // All four slots need a valid bone, even those with zero weight, because skinning code
            // may index the matrices with each of them, as the elbow test below does.
            for (int k = 0; k < 4; ++k) ASSERT_LT(body->boneIndices[i][k], kHumanBoneCount);
        }
        // More than a tenth of the vertices must be blended: a body of 2000 needs at least 201.
        EXPECT_GT(blended, body->positions.size() / 10) << "joints bend smoothly, not glued to one bone";
        ASSERT_EQ(body->colors.size(), body->positions.size());

        // The head holds every face shape key.
        const ModelNode& head = m.nodes[static_cast<size_t>(m.FindNode("HeadMesh"))];
        // Both lookups index arrays directly, so the HeadMesh node has to exist and carry a mesh;
        // the face is that mesh's first part.
        const ModelPart& face = m.meshes[static_cast<size_t>(head.mesh)].parts.at(0);
        for (int f = 0; f < kFaceMorphCount; ++f) {
            const char* key = FaceMorphName(static_cast<FaceMorph>(f));
            // Shape keys are matched by name, so their order in the model does not matter.
            EXPECT_TRUE(std::any_of(face.morphs.begin(), face.morphs.end(), [&](const ModelMorph& mm) { return mm.name == key; }))
                << key;
        }
        for (const char* piece : {"Hair", "Hair1", "Hair2"}) EXPECT_GE(m.FindNode(piece), 0) << piece;
    }
}

// The vertices a set of weights moves away from the rest face.
std::vector<size_t> Moved(const MeshRenderer& r, const ModelPart& rest) {
    std::vector<size_t> out;
    const MeshData& now = *r.mesh;
    // Compares vertex by vertex, so the shown mesh must keep the rest part's order and have at
    // least as many vertices. The indices come out ascending, which the binary search in the blink
    // test depends on.
    for (size_t i = 0; i < rest.mesh.positions.size(); ++i)
        if (glm::distance(now.positions[i], rest.mesh.positions[i]) > 1e-4f) out.push_back(i);
    return out;
}

// The phases share one face, so each switches off what it turned on before the next begins.
// Blinking is the exception: once off, it stays off to the end.
TEST(ModelCharacterTest, TheFaceBlinksTalksWhileTheLineTypesAndShowsTheMood) {
    TestWorld tw;
    auto* gm = tw.world().CreateObject("GameManager")->AddComponent<GameManager>();
    GameObject* girl = BuildCharacter(tw.world(), "girl", GirlType::dreamy, nullptr);
    tw.Frames(2);
    auto* player = girl->GetComponent<Player>();
    auto* face = player->head->GetComponent<CharacterFace>();
    ASSERT_NE(face, nullptr) << "the modelled girl has a face that moves";
    auto* r = player->head->GetComponent<MeshRenderer>();
    const ModelPart& rest = *face->part;
    const int blink = static_cast<int>(FaceMorph::Blink), mouth = static_cast<int>(FaceMorph::MouthOpen);

    // Over ten seconds the eyes shut at least twice and are open most of the time.
    int shutFrames = 0, blinks = 0;
    bool was = false;
    for (int i = 0; i < 600; ++i) {
        tw.Frames(1);
        bool shut = face->weights()[blink] > 0.5f;
        shutFrames += shut;
        // Counts a blink only on the frame where the eyes go from open to shut. Shut states 0 1 1
        // 0 1 give two blinks and three shut frames.
        blinks += shut && !was;
        was = shut;
        ASSERT_EQ(face->weights()[mouth], 0.0f) << "no line types, the mouth stays shut";
    }
    EXPECT_GE(blinks, 2);
    EXPECT_LT(shutFrames, 60);

    // The girl's line types: the mouth opens and closes; it stops when typing stops.
    face->blinking = false;
    // These frames let a blink already under way pass, so it cannot show up among the moved
    // vertices in the rest face check.
    tw.Frames(10);
    // Only the flag is set and no typed character is given, so this covers the mouth's movement
    // without a letter to follow.
    gm->girlIsTalking = true;
    std::set<float> openings;
    for (int i = 0; i < 60; ++i) {
        tw.Frames(1);
        // The set holds exact values, so the check for 1.0 passes only if some frame reaches full
        // opening; 0.99 would not do.
        openings.insert(face->weights()[mouth]);
    }
    EXPECT_GE(openings.size(), 2u);
    EXPECT_TRUE(openings.count(1.0f)) << "the mouth opens wide on a syllable";
    EXPECT_TRUE(openings.count(0.0f)) << "and closes between them";
    gm->girlIsTalking = false;
    tw.Frames(2);
    EXPECT_EQ(face->weights()[mouth], 0.0f);
    // Looks at the mesh as well as the weight: a zero weight with vertices still displaced would
    // fail here.
    EXPECT_TRUE(Moved(*r, rest).empty()) << "the rest face again";

    // Each shape key moves its own part of the face; the man's flag does not move her mouth.
    gm->manIsTalking = true;
    tw.Frames(10);
    EXPECT_EQ(face->weights()[mouth], 0.0f);
    gm->manIsTalking = false;
    // From here the flags are set on the face itself, which leaves GameManager out of it.
    face->eyesShut = true;
    tw.Frames(1);
    std::vector<size_t> eyes = Moved(*r, rest);
    face->eyesShut = false;
    face->talking = true;
    std::vector<size_t> lips;
    // The opening changes from frame to frame, so wait up to 30 frames for a fully open one and
    // stop at the first. If none comes, lips stays empty and the assert below fails.
    for (int i = 0; i < 30 && lips.empty(); ++i) {
        tw.Frames(1);
        if (face->weights()[mouth] == 1.0f) lips = Moved(*r, rest);
    }
    face->talking = false;
    ASSERT_FALSE(eyes.empty());
    ASSERT_FALSE(lips.empty());
    // One vertex moved by both shapes is enough to fail.
    for (size_t i : lips) EXPECT_FALSE(std::binary_search(eyes.begin(), eyes.end(), i));

    // The animator's mood shows: sad for "Sad Idle", angry for "TucGian"; a set expression holds.
    struct Case {
        const char* state;
        FaceExpression expected;
    } cases[] = {{"Sad Idle", FaceExpression::Sad}, {"TucGian", FaceExpression::Angry},
                 {"laugh", FaceExpression::Happy}, {"idie", FaceExpression::Neutral}};
    auto* anim = girl->GetComponent<Animator>();
    for (const Case& c : cases) {
        anim->Play(c.state);
        tw.Frames(2);
        EXPECT_EQ(face->CurrentExpression(), c.expected) << c.state;
    }
    // The loop above ended on "idie", so the sad state has to be played again before its weight is
    // read.
    anim->Play("Sad Idle");
    tw.Frames(2);
    EXPECT_EQ(face->weights()[static_cast<int>(FaceMorph::Sad)], 1.0f);
    // The animator stays in "Sad Idle", so the change from Sad to Shy can only come from the
    // expression set here.
    face->expression = FaceExpression::Shy;
    tw.Frames(2);
    EXPECT_EQ(face->weights()[static_cast<int>(FaceMorph::Sad)], 0.0f);
    EXPECT_EQ(face->weights()[static_cast<int>(FaceMorph::Shy)], 1.0f);
}

// Skins each elbow vertex three ways, blended, by the upper arm alone and by the lower arm alone,
// and counts those whose blended place differs from both.
TEST(ModelCharacterTest, AClipBendsTheModelledArmSmoothlyAtTheElbow) {
    TestWorld tw;
    GameObject* man = BuildCharacter(tw.world(), "man", GirlType::dreamy, nullptr);
    auto* body = man->GetComponent<Player>()->meshBody.get();
    auto* anim = man->GetComponent<Animator>();
    anim->Play("wave");
    // The clip is moved on so that the arm is bent; with the arm at rest both bones would put a
    // vertex in the same place and nothing would be counted.
    tw.Step(0.6);
    std::vector<glm::mat4> skin;
    body->SkinMatrices(skin);
    const MeshData& m = *body->mesh;
    // Skinned places of the right arm's vertices: with weights blended, the skin between the
    // upper and lower arm lies between the two bones' rigid places, never on either alone.
    const int up = BoneIndex(HumanBone::RightUpperArm), lo = BoneIndex(HumanBone::RightLowerArm);
    size_t between = 0;
    for (size_t i = 0; i < m.positions.size(); ++i) {
        glm::ivec4 b = m.boneIndices[i];
        glm::vec4 w = m.boneWeights[i];
        bool elbow = false;
        // The two bones may sit in any of the four slots, so every pair is tried. Weights of 0.6
        // lower and 0.4 upper match with k = 1 and l = 0; 0.8 and 0.2 do not match at all.
        for (int k = 0; k < 4; ++k)
            for (int l = 0; l < 4; ++l)
                if (b[k] == up && b[l] == lo && w[k] > 0.3f && w[l] > 0.3f) elbow = true;
        if (!elbow) continue;
        glm::vec3 p(0.0f);
        // Sums the places each bone gives, scaled by weight. With halves, x = 0.10 from one bone
        // and 0.12 from the other gives 0.11.
        for (int k = 0; k < 4; ++k) p += w[k] * glm::vec3(skin[static_cast<size_t>(b[k])] * glm::vec4(m.positions[i], 1));
        glm::vec3 pu = glm::vec3(skin[up] * glm::vec4(m.positions[i], 1)), pl = glm::vec3(skin[lo] * glm::vec4(m.positions[i], 1));
        // The first distance leaves out vertices where the two bones agree within 0.005, since a
        // blend between them would show nothing.
        if (glm::distance(pu, pl) > 0.005f && glm::distance(p, pu) > 1e-4f && glm::distance(p, pl) > 1e-4f) ++between;
    }
    EXPECT_GT(between, 10u) << "the wave bends the elbow and the skin follows both bones";
}

// A content folder holding the shipped descriptions and models, and one character, "Probe",
// whose model member and file a case chooses.
struct BrokenModel {
    const char* what;
    const char* model;     // the description's member
    std::string bytes;     // written to content/models/probe.glb ("" writes nothing)
    const char* expected;  // a part of the one line
};

std::string ShippedModel(const char* name) {
    std::ifstream in(ContentDir::File(std::string("models/") + name + ".glb"), std::ios::binary);
    // A file that cannot be opened gives an empty string, which the caller's size check catches.
    // Binary mode keeps the bytes as they are on disk.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every case gets its own world and content folder, builds Probe from it, then reads the log, the
// character and the content report.
TEST(ModelCharacterTest, AModelThatCannotBeUsedGivesOneLineAndTheProceduralCharacter) {
    std::string good = ShippedModel("AnNhien");
    ASSERT_GT(good.size(), 1000u);
    std::string rig;
    {
        std::ifstream in(std::string(KEMORA_TEST_DIR) + "/fixtures/models/test_rig.glb", std::ios::binary);
        rig.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(rig.empty());
    const BrokenModel cases[] = {
        {"missing", "models/probe.glb", "", "models/probe.glb"},
        {"outside the content folder", "../probe.glb", "", "../probe.glb"},
        {"truncated", "models/probe.glb", good.substr(0, good.size() / 2), "models/probe.glb"},
        {"not a model", "models/probe.glb", "\x89PNG\r\n\x1a\n not a model", "models/probe.glb"},
        {"a model without a character's bones", "models/probe.glb", rig, "no bone Chest"},
    };
    // Taken before the first override, because afterwards Path() would give the case's folder.
    const fs::path shipped = ContentDir::Path();
    for (const BrokenModel& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld tw;
        fs::path dir = fs::path(tw.dataDir()) / "content";
        fs::create_directories(dir / "models");
        // Only the descriptions are copied, so the other characters' models are absent from this
        // folder. The checks below therefore pick out Probe's own lines and issues.
        fs::copy(shipped / "characters", dir / "characters");
        {
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the character is built from it.
            std::ofstream(dir / "characters" / "Probe.json")
                << R"({ "name": "Probe", "female": true, "hairStyle": "long", "model": ")" << c.model << R"(" })";
        }
        if (!std::string(c.bytes).empty()) std::ofstream(dir / "models" / "probe.glb", std::ios::binary) << c.bytes;
        // This one is a working model, so the case can fail only because of its path. With no file
        // there, a loader that followed the path would still seem to refuse it.
        std::ofstream(dir.parent_path() / "probe.glb", std::ios::binary) << good;  // what "../probe.glb" would reach
        ContentDir::Override(dir.string());
        tw.ClearLog();
        GameObject* probe = BuildCharacterFromFile(tw.world(), "Probe", "girl", nullptr);
        // Runs before the log is read, so the single line expected below also means that the check
        // adds no "CHAR: Probe" line of its own.
        ContentReport report = CheckContent(dir.string());
        // Put back before the first ASSERT that follows, since an early return would leave later
        // tests reading this case's folder.
        ContentDir::Override(shipped.string());

        int lines = 0;
        for (const std::string& l : tw.lines())
            if (l.find("CHAR: Probe") != std::string::npos) {
                ++lines;
                EXPECT_NE(l.find(c.expected), std::string::npos) << l;
                EXPECT_NE(l.find("built from its proportions instead"), std::string::npos) << l;
            }
        EXPECT_EQ(lines, 1);
        // The fallback is the whole procedural character: its rig, its body, no moving face.
        ASSERT_NE(probe, nullptr);
        auto* player = probe->GetComponent<Player>();
        EXPECT_TRUE(probe->GetComponent<Animator>()->skeleton.complete());
        // Repeats by hand what Probe.json says, without the model. A change to the shape members
        // there must be made here too, or the vertex counts part.
        CharacterDesc d;
        d.female = true;
        d.hairStyle = "long";
        EXPECT_EQ(player->meshBody->mesh->positions.size(), BuildBodyMesh(d)->positions.size());
        EXPECT_EQ(player->head->GetComponent<CharacterFace>(), nullptr);
        // The content check names the description and its model member.
        bool reported = false;
        // File, place and message must all match on the same issue; matches spread over several
        // issues do not count.
        for (const ContentIssue& i : report.issues)
            reported = reported || (i.file == "characters/Probe.json" && i.place == "model" &&
                                    i.message.find(c.expected) != std::string::npos);
        EXPECT_TRUE(reported);
    }
}

TEST(ModelCharacterTest, EachGirlWearsHerOwnModelledWeddingGownOnHerOwnBones) {
    TestWorld tw;
    for (GirlType g : {GirlType::dreamy, GirlType::humorousPersonality, GirlType::mature}) {
        const std::string file = CharacterFileFor("girl", g);
        SCOPED_TRACE(file);
        GameObject* girl = BuildCharacter(tw.world(), "girl", g, nullptr);
        auto* player = girl->GetComponent<Player>();
        ASSERT_TRUE(player->HasAlternativeLook());
        // Kept to show that OnCuoi really replaces the body.
        auto own = player->meshBody->mesh;
        player->OnCuoi();
        CharacterModelLoad gown = LoadCharacterModel(ContentDir::Path(), "models/" + file + "_wedding.glb");
        ASSERT_TRUE(gown.model) << gown.error;
        ASSERT_NE(player->meshBody->mesh, own);
        // The gown was loaded a second time here, so the two meshes are separate objects and the
        // vertex count stands in for comparing them.
        EXPECT_EQ(player->meshBody->mesh->positions.size(), ModelBodyMesh(*gown.model)->positions.size());
    }
    EXPECT_FALSE(tw.LoggedContaining("CHAR:"));
}

// Covers both outcomes: a wedding model that fits is worn, and a wedding description whose
// proportions differ from the model's joints is turned down.
TEST(ModelCharacterTest, TheWeddingLookIsModelledAndABodyForOtherJointsIsNeverWorn) {
    TestWorld tw;
    GameObject* man = BuildCharacter(tw.world(), "man", GirlType::dreamy, nullptr);
    auto* player = man->GetComponent<Player>();
    CharacterModelLoad suit = LoadCharacterModel(ContentDir::Path(), "models/man_wedding.glb");
    ASSERT_TRUE(suit.model) << suit.error;
    player->OnCuoi();
    ASSERT_NE(player->meshBodyDreamy, nullptr);
    EXPECT_EQ(player->meshBodyDreamy->positions.size(), ModelBodyMesh(*suit.model)->positions.size());
    EXPECT_FALSE(tw.LoggedContaining("CHAR:"));

    // A modelled character whose wedding description has other proportions and no model.
    const fs::path shipped = ContentDir::Path();
    fs::path dir = fs::path(tw.dataDir()) / "content";
    fs::create_directories(dir / "characters");
    // The description's "models/man.glb" is looked up inside the overriding folder, so the models
    // have to be there as well.
    fs::copy(shipped / "models", dir / "models");
    std::ofstream(dir / "characters" / "Probe.json") << R"({ "name": "Probe", "model": "models/man.glb" })";
    // Having no model, this look would need a procedural body shaped for a leg length of 0.7, and
    // skinning that to man.glb's joints would bend it in the wrong places.
    std::ofstream(dir / "characters" / "Probe_wedding.json") << R"({ "name": "Probe", "legLength": 0.7 })";
    ContentDir::Override(dir.string());
    GameObject* probe = BuildCharacterFromFile(tw.world(), "Probe", "man", nullptr);
    ContentDir::Override(shipped.string());
    // The refusal happens while the character is built: OnCuoi is never called on Probe, yet the
    // look is already absent and the line already logged.
    EXPECT_FALSE(probe->GetComponent<Player>()->HasAlternativeLook());
    EXPECT_EQ(tw.CountLogged("CHAR: Probe_wedding: its proportions do not fit models/man.glb's joints; the wedding keeps "
                             "the model's own body"),
              1);
}

// Every face a character shows beyond the rest face holds only the positions and normals its
// shape keys move and shares the head's uvs, colours and indices; shared faces still draw.
TEST(ModelCharacterTest, TheFacesShareTheRestFacesStreamsAndStillDraw) {
    TestWorld tw;
    NullRenderer renderer;
    SceneRenderer scene(tw.world(), renderer, nullptr);
    GameObject* cam = tw.world().CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().localPosition = {0, 1, -10};
    cam->AddComponent<Camera>();
    GameObject* girl = BuildCharacter(tw.world(), "girl", GirlType::dreamy, nullptr);
    auto* player = girl->GetComponent<Player>();
    auto* face = player->head->GetComponent<CharacterFace>();
    auto* r = player->head->GetComponent<MeshRenderer>();
    ASSERT_NE(face, nullptr);
    // A blink at the wrong moment would put another mesh on the renderer, and the one stored below
    // has to be the rest face.
    face->blinking = false;
    tw.Frames(2);
    const std::shared_ptr<const MeshData> rest = r->mesh;
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->sharedFrom, nullptr) << "the rest face holds every stream";
    // Both counts are baselines taken with the rest face showing; the cases are measured against
    // them.
    const size_t draws = renderer.frame().meshes.size();
    const size_t uploads = renderer.liveMeshes();

    struct Case {
        const char* what;
        bool shut, talking;
        FaceExpression mood;
    } cases[] = {{"eyes shut", true, false, FaceExpression::Auto},
                 {"talking", false, true, FaceExpression::Auto},
                 {"sad", false, false, FaceExpression::Sad},
                 {"shut, talking and angry", true, true, FaceExpression::Angry}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        face->eyesShut = c.shut;
        face->talking = c.talking;
        face->expression = c.mood;
        for (int i = 0; i < 30 && r->mesh == rest; ++i) tw.Frames(1);
        const MeshData& shown = *r->mesh;
        ASSERT_NE(r->mesh, rest);
        // Compares pointers, so the shown face must refer to this very rest mesh and not to an
        // equal copy.
        EXPECT_EQ(shown.sharedFrom, rest);
        // Positions and normals keep their full length even if a shape moves few vertices, because
        // the rest face's indices address them.
        EXPECT_EQ(shown.positions.size(), rest->positions.size());
        EXPECT_EQ(shown.normals.size(), rest->normals.size());
        EXPECT_TRUE(shown.uvs.empty() && shown.colors.empty() && shown.indices.empty()) << "nothing copied from the rest face";
        EXPECT_FALSE(Moved(*r, *face->part).empty());
        EXPECT_EQ(renderer.frame().meshes.size(), draws) << "the shared face is drawn in the rest face's place";
    }
    // The changed faces are uploaded as meshes of their own, so more are live than when only the
    // rest face had been shown.
    EXPECT_GT(renderer.liveMeshes(), uploads);
    face->eyesShut = face->talking = false;
    // Neutral is set instead of Auto, so the animator's state has no say in the face that comes
    // back.
    face->expression = FaceExpression::Neutral;
    tw.Frames(2);
    EXPECT_EQ(r->mesh, rest) << "the rest face comes back, not a copy of it";
}

}  // namespace
}  // namespace kemora
