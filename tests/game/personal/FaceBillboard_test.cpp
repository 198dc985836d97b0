// Face billboards on real story characters: without a photo the 3D head and its hair stay and
// nothing floats over them (the bubble carries the avatar); with a photo the photo takes the
// head's place, drawn inside the character's own face art; the settings refresh keeps that split; world bubbles copy
// the level's avatar templates beside themselves.
#include "engine/core/DataDir.h"
#include "engine/core/Prefs.h"
#include "engine/render/Camera.h"
#include "game/characters/CharacterFactory.h"
#include "game/dialogue/TextEffct.h"
#include "game/personal/AvatarBillboard.h"
#include "game/progress/AvatarSlots.h"
#include "game/story/Player.h"
#include "game/story/UImanager.h"
#include "scenes/level/Bubbles.h"
#include "scenes/personal/BubbleAvatars.h"
#include "scenes/personal/DefaultAvatars.h"
#include "scenes/personal/FaceBillboard.h"
#include "scenes/personal/FaceBillboardSpawner.h"
#include "scenes/personal/FaceTag.h"
#include "scenes/personal/SettingsPanel.h"
#include "tests/game/personal/PersonalFixture.h"

namespace kemora {
namespace {

// Builds story characters and speech bubbles in a test world and checks which face each one shows.
// FaceTest holds the shared steps: SetUp adds a camera, and Spawn builds one character, lets the
// billboard code run and returns the parts to inspect. Two derived suites feed it tables of cases,
// and the settings test drives spawned characters through UImanager's static refresh event. What a
// test expects depends on the photo file in the slot and on the avatar-show preference, so when
// each is set relative to Spawn or the refresh matters.
struct FaceTest : PersonalTest {
    // Plain pointers to objects of the test world. The last three stay null when Spawn finds no
    // billboard for the character.
    struct Actor {
        Player* player = nullptr;
        AvatarBillboard* board = nullptr;
        FaceTag* tag = nullptr;
        Image* photo = nullptr;
    };

    void SetUp() override {
        PersonalTest::SetUp();
        World& w = tw.world();
        w.BeginBuild();
        GameObject* cam = w.CreateObject("cam");
        cam->tag = "MainCamera";
        cam->transform().localPosition = {0, 1.2f, -10};
        cam->AddComponent<Camera>();
        w.EndBuild();
    }
    // UImanager::instance is static and outlives the test, so it is cleared here to keep the next
    // test from seeing this world's manager.
    void TearDown() override {
        UImanager::instance = nullptr;
        PersonalTest::TearDown();
    }

    // Runs in two stages: the character gets a frame of its own before the spawner exists, then
    // three more frames pass before anything is looked up. It may be called repeatedly in one
    // test, and each call adds another spawner.
    Actor Spawn(const std::string& actor) {
        World& w = tw.world();
        w.BeginBuild();
        GameObject* c = BuildCharacter(w, actor, GirlType::dreamy, nullptr);
        w.EndBuild();
        tw.Frames(1);  // the character starts and applies the display switch
        w.CreateObject("spawner")->AddComponent<FaceBillboardSpawner>();
        tw.Frames(3);
        Actor a;
        a.player = c->GetComponent<Player>();
        // Boards of characters spawned earlier are still in the world, so the match is on the
        // board's Player, not on the first board found.
        for (AvatarBillboard* b : w.FindObjectsOfType<AvatarBillboard>(true))
            if (b->Player.get() == c) a.board = b;
        if (a.board) {
            a.tag = a.board->GetComponent<FaceTag>();
            // Relies on the photo being the first child of the holder; another child placed before
            // it would be picked up instead.
            a.photo = a.board->photoHolder()->gameObject().transform().GetChild(0)->gameObject().GetComponent<Image>();
        }
        return a;
    }
};

// One row: photo decides whether a file is written to the slot, while look and headShown are the
// expected results.
struct FaceCase {
    const char* actor;
    Avatar slot;
    bool photo;
    FaceTag::Look look;
    bool headShown;
};

// FaceTest already derives from ::testing::Test, so only the parameter interface is mixed in;
// TestWithParam would bring in a second Test base.
class FaceLooks : public FaceTest, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(FaceLooks, PhotoReplacesTheHeadElseTheHeadStaysAndNothingFloatsOverIt) {
    const FaceCase c = GetParam();
    KemoraData::SetAvatarShow(true);
    std::string path = DataDir::File(AvatarSlots::FileName(c.slot));
    // Written before Spawn, so the photo is already on disk when the billboard is set up.
    if (c.photo) Write(AvatarSlots::FileName(c.slot), testimg::Png(testimg::Face(16, 16)));
    Actor a = Spawn(c.actor);
    ASSERT_TRUE(a.board);
    EXPECT_EQ(a.board->photoShown(), c.photo);
    EXPECT_EQ(a.tag->look(), c.look);
    // The head is hidden by scaling it to zero, the hair by deactivating its object, hence two
    // different checks.
    EXPECT_EQ(a.player->head->transform().localScale, glm::vec3(c.headShown ? 1.0f : 0.0f));
    EXPECT_EQ(a.player->hair->activeSelf(), c.headShown) << "the hair goes with the head";
    EXPECT_EQ(a.board->GetComponent<Canvas>()->enabled(), c.look != FaceTag::Look::Hidden);
    if (c.photo) {
        // (The man's and the girl's labels load through the level's loaders; no level runs here.)
        if (static_cast<int>(c.slot) >= 5) {
            EXPECT_EQ(a.photo->sprite.get(), AvatarCache::Get(path));
        }
        // On the head's place: between the head bone and the head's top.
        const float lift = a.board->transform().position().y - a.board->headBone->transform().position().y;
        // Both bounds are heights above the head bone: a board at 1.75 over a bone at 1.5 gives
        // 0.25 and passes, while one sitting on the bone gives 0 and fails.
        EXPECT_GT(lift, 0.15f);
        EXPECT_LT(lift, 0.4f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaceLooks,
    ::testing::Values(FaceCase{"man", Avatar::myAvatar, false, FaceTag::Look::Hidden, true},
                      FaceCase{"man", Avatar::myAvatar, true, FaceTag::Look::Photo, false},
                      FaceCase{"girl", Avatar::G1Avatar, false, FaceTag::Look::Hidden, true},
                      FaceCase{"AlonMan", Avatar::AlonMan, false, FaceTag::Look::Hidden, true},
                      FaceCase{"Waitress", Avatar::Waitress, false, FaceTag::Look::Hidden, true},
                      FaceCase{"PaPa", Avatar::PaPa, true, FaceTag::Look::Photo, false}));

TEST_F(FaceTest, SettingsRefreshKeepsTheHeadWithoutAPhotoAndHidesItWithOne) {
    KemoraData::SetAvatarShow(true);
    Actor man = Spawn("man");
    Actor girl = Spawn("girl");
    // Written only after both characters have spawned without a photo, so the girl's change must
    // come from the refresh.
    Write("G1Avatar.png", testimg::Png(testimg::Face(16, 16)));
    ConnectSettingsToLevel();
    UImanager::onSettingsRefresh.Invoke();
    // No frame runs between the event and these checks, so the switch has to happen inside Invoke
    // itself.
    EXPECT_EQ(man.player->head->transform().localScale, glm::vec3(1.0f));
    EXPECT_TRUE(man.player->hair->activeSelf());
    EXPECT_EQ(girl.player->head->transform().localScale, glm::vec3(0.0f));
    EXPECT_FALSE(girl.player->hair->activeSelf());

    // The girl's photo stays on disk; the preference alone must bring her head back and turn the
    // canvas off.
    KemoraData::SetAvatarShow(false);
    UImanager::onSettingsRefresh.Invoke();
    tw.Frames(1);
    EXPECT_EQ(girl.player->head->transform().localScale, glm::vec3(1.0f));
    EXPECT_TRUE(girl.player->hair->activeSelf());
    EXPECT_FALSE(girl.board->GetComponent<Canvas>()->enabled());
}

struct BubbleCase {
    const char* speaker;
    Avatar slot;
    bool photo;
    bool screenSpace;
};

class BubbleAvatar : public FaceTest, public ::testing::WithParamInterface<BubbleCase> {};

TEST_P(BubbleAvatar, WorldBubblesCopyThePhotoOrTheDefault) {
    const BubbleCase c = GetParam();
    if (c.photo) Write(AvatarSlots::FileName(c.slot), testimg::Png(testimg::Face(16, 16)));
    World& w = tw.world();
    w.BeginBuild();
    auto* ui = w.CreateObject("UImanager")->AddComponent<UImanager>();
    UImanager::instance = ui;
    AddBubbleAvatarTemplates(w, *ui);
    GameObject* stage = w.CreateObject("Stage");
    GameObject* say = w.CreateObject("Say", &stage->transform());
    BuildSpeechBubble(*say, c.speaker, "line", c.screenSpace, &stage->transform());
    w.EndBuild();
    tw.Frames(2);
    TextEffct* fx = say->GetComponentInChildren<TextEffct>();
    ASSERT_TRUE(fx);
    // The bubble is reached through its text, whose direct parent it is. With an avatar the text
    // shares the bubble with one more child, expected at index 0; without one the text is the only
    // child.
    Transform* bubble = fx->transform().parent();
    Image* first = bubble->GetChild(0)->gameObject().GetComponent<Image>();
    if (c.screenSpace) {
        EXPECT_EQ(bubble->childCount(), 1) << "no avatar beside a message on the screen";
        return;
    }
    ASSERT_EQ(bubble->childCount(), 2);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->circle);
    if (!c.photo) {
        EXPECT_EQ(first->sprite.get(), DefaultAvatar(c.slot));
        return;
    }
    // The photo inside the character's own portrait: the hair at the top is the portrait's, the
    // middle of the face is the photo's.
    Sprite* shown = first->sprite.get();
    ASSERT_TRUE(shown);
    EXPECT_NE(shown, DefaultAvatar(c.slot));
    // The result must be a third sprite: the plain photo or the plain default here would mean the
    // two were not combined.
    EXPECT_NE(shown, AvatarCache::Get(DataDir::File(AvatarSlots::FileName(c.slot))));
    const Texture2D& got = *shown->texture();
    const Texture2D& painted = *DefaultAvatar(c.slot)->texture();
    // px reads the same coordinates in both textures, which only compares like with like when the
    // widths match.
    ASSERT_EQ(got.width(), painted.width());
    auto px = [](const Texture2D& t, int x, int y) {
        // Rows of four bytes per pixel: in a texture 16 wide, pixel (2, 1) starts at byte (1 * 16
        // + 2) * 4 = 72. Alpha is left out.
        const size_t i = (size_t(y) * size_t(t.width()) + size_t(x)) * 4;
        return glm::ivec3(t.pixels()[i], t.pixels()[i + 1], t.pixels()[i + 2]);
    };
    const int side = got.width();
    EXPECT_EQ(px(got, side / 2, side / 12), px(painted, side / 2, side / 12)) << "the hair above the face stays";
    const Bitmap photo = testimg::Face(16, 16);
    // Reference colour from pixel (8, 8) of the 16 x 16 photo, at byte 544.
    const glm::ivec3 skin(photo.rgba[(8 * 16 + 8) * 4], photo.rgba[(8 * 16 + 8) * 4 + 1], photo.rgba[(8 * 16 + 8) * 4 + 2]);
    int near = 0;
    // Scans the middle fifth in each direction. With side 256 that is 102 to 152 both ways, 2601
    // pixels, and more than 65536 / 50 = 1310 must match, so about half may differ.
    for (int y = side * 2 / 5; y < side * 3 / 5; ++y)
        for (int x = side * 2 / 5; x < side * 3 / 5; ++x) {
            const glm::ivec3 d = glm::abs(px(got, x, y) - skin);
            near += d.x < 30 && d.y < 30 && d.z < 30;
        }
    EXPECT_GT(near, side * side / 50) << "the photo's face is in the middle";
}

// The last row supplies a photo on purpose: the missing avatar must then be due to screenSpace,
// not to an empty slot.
INSTANTIATE_TEST_SUITE_P(Cases, BubbleAvatar,
                         ::testing::Values(BubbleCase{"man", Avatar::myAvatar, true, false},
                                           BubbleCase{"man", Avatar::myAvatar, false, false},
                                           BubbleCase{"girl", Avatar::G1Avatar, true, false},
                                           BubbleCase{"AlonMan", Avatar::AlonMan, false, false},
                                           BubbleCase{"girl", Avatar::G1Avatar, true, true}));

}  // namespace
}  // namespace kemora
