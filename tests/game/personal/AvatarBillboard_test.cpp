// Face billboards: the lean and mirror rules, the stored layout and display switch applied by
// Loads, the 3D head hidden only when a photo exists, and self-destruction with the head bone.
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Prefs.h"
#include "engine/render/Camera.h"
#include "game/personal/AvatarBillboard.h"
#include "tests/game/personal/PersonalFixture.h"

namespace kemora {
namespace {

// Checks AvatarBillboard at two levels: the static lean and mirror functions get plain vectors,
// and the whole component runs in a small hand-built scene. The scene tests share BillboardTest,
// whose Build makes the objects and keeps pointers to the parts checked later. They set the
// display switch and any starting layout before Build, then run frames so that the board loads and
// follows the bone. Data changed after that reaches the board through a direct call to Loads.
struct LeanCase {
    float n, tiltMultiplier, bodyX, expected;
};

class Lean : public ::testing::TestWithParam<LeanCase> {};

TEST_P(Lean, IsClampedAndFollowsTheBodySide) {
    const LeanCase c = GetParam();
    // Head forward with a component n along the camera's up.
    glm::vec3 head(0, c.n, std::sqrt(1 - c.n * c.n));
    // The z part is worked out from x so that the vector keeps length 1, as for the head above.
    glm::vec3 body(c.bodyX, 0, std::sqrt(1 - c.bodyX * c.bodyX));
    EXPECT_NEAR(AvatarBillboard::LeanDegrees(head, {0, 1, 0}, body, 30, c.tiltMultiplier), c.expected, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, Lean,
                         ::testing::Values(LeanCase{0.8f, 2.5f, 0.3f, 45}, LeanCase{-0.8f, 2.5f, 0.3f, -45},
                                           LeanCase{0.5f, 1, 0.3f, 15}, LeanCase{0.5f, 1, -0.3f, -15}));

// The switch point lies somewhere between x = -0.05 and x = -0.5. The dead zone keeps a body that
// faces almost straight ahead from flipping the photo back and forth. The two vertical vectors
// have no sideways part, so they must not mirror either.
TEST(Mirror, OnlyWhenTheBodyClearlyFacesNegativeX) {
    EXPECT_TRUE(AvatarBillboard::Mirrored({-0.5f, 0, 0.866f}));
    EXPECT_FALSE(AvatarBillboard::Mirrored({-0.05f, 0, 0.9987f}));
    EXPECT_FALSE(AvatarBillboard::Mirrored({0, 1, 0}));
    EXPECT_FALSE(AvatarBillboard::Mirrored({0, -1, 0}));
    EXPECT_FALSE(AvatarBillboard::Mirrored({0.5f, 0, 0.866f}));
}

struct BillboardTest : PersonalTest {
    GameObject* character = nullptr;
    GameObject* bone = nullptr;
    GameObject* ownHead = nullptr;
    GameObject* body = nullptr;
    AvatarBillboard* board = nullptr;
    GameObject* root = nullptr;
    GameObject* label = nullptr;
    RectTransform* holder = nullptr;
    Image* frame = nullptr;
    Camera* cam = nullptr;

    // Builds the tree character > body > headBone > head, and beside the body billboard > display
    // > label > holder > photo. The slot is given to both GetName and the board, and the two must
    // agree. All references are filled in before EndBuild, and the caller runs frames afterwards.
    void Build(Avatar slot, bool girl, bool side) {
        World& w = tw.world();
        w.BeginBuild();
        cam = w.CreateObject("cam")->AddComponent<Camera>();
        cam->gameObject().tag = "MainCamera";
        cam->transform().localPosition = {0, 1, -10};
        character = w.CreateObject("character");
        body = w.CreateObject("body", &character->transform());
        bone = w.CreateObject("headBone", &body->transform());
        bone->transform().localPosition = {0, 1.6f, 0};
        ownHead = w.CreateObject("head", &bone->transform());
        GameObject* b = w.CreateObject("billboard", &character->transform());
        b->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
        b->AddComponent<RectTransform>();
        root = w.CreateObject("display", &b->transform());
        root->AddComponent<RectTransform>()->Stretch();
        label = w.CreateObject("label", &root->transform());
        label->AddComponent<RectTransform>()->Stretch();
        frame = label->AddComponent<Image>();
        GameObject* h = w.CreateObject("holder", &label->transform());
        holder = h->AddComponent<RectTransform>();
        Image* photo = w.CreateObject("photo", &h->transform())->AddComponent<Image>();
        photo->gameObject().AddComponent<RectTransform>()->Stretch();
        auto* name = label->AddComponent<GetName>();
        name->avatars = slot;
        name->avatar = photo;
        name->isgetGirls = girl;
        name->otherAVT = side;
        board = b->AddComponent<AvatarBillboard>();
        board->avatar = slot;
        board->headBone = bone;
        board->bodyRoot = body;
        // The board gets the label's rect here, and this is the object that the later tests see
        // mirrored and hidden.
        board->imageAvatar = label->GetComponent<RectTransform>();
        w.EndBuild();
    }
};

TEST_F(BillboardTest, DisplayOffHidesTheRootKeepsTheHeadAndStaysPut) {
    KemoraData::SetAvatarShow(false);
    Build(Avatar::myAvatar, false, false);
    tw.Frames(2);
    EXPECT_FALSE(root->activeSelf());
    EXPECT_EQ(ownHead->transform().localScale, glm::vec3(1));
    // The bone is at height 1.6, so a position of zero shows that the board does not follow the
    // head while the display is off.
    EXPECT_EQ(board->transform().position(), glm::vec3(0));
    EXPECT_EQ(board->Player.get(), character);
    // Build made the billboard a child of the character. Loading takes it out of that tree, so
    // from here on the Player reference is the link back to the character.
    EXPECT_EQ(board->transform().parent(), nullptr);
}

TEST_F(BillboardTest, DisplayOnAppliesTheBaseOrStoredLayoutAndFollowsTheHead) {
    KemoraData::SetAvatarShow(true);
    Build(Avatar::myAvatar, false, false);
    tw.Frames(2);
    EXPECT_TRUE(root->activeSelf());
    // No layout has been stored yet, so these are the base values: scale 1.32 and offset
    // (-3.679531, 1.907).
    EXPECT_NEAR(holder->transform().localScale.x, 1.32f, 1e-6);
    EXPECT_NEAR(holder->anchoredPosition.x, -3.679531f, 1e-6);
    EXPECT_NEAR(holder->anchoredPosition.y, 1.907f, 1e-6);
    EXPECT_TRUE(frame->enabled());
    EXPECT_EQ(ownHead->transform().localScale, glm::vec3(1));  // no photo: the 3D head stays
    const glm::vec3 expected = bone->transform().position() + glm::vec3(0, 0.2f, 0) + cam->transform().forward();
    EXPECT_NEAR(glm::distance(board->transform().position(), expected), 0, 1e-5);

    // Stored values are added to the base ones: scale 1.32 + 0.5 = 1.82, and x = 1 - 3.679531 =
    // -2.679531. The photo file is also written only now, after a first load that found none, so
    // the Loads below has to pick up both changes.
    KemoraData::SetDataAvatar(false, 0.5f, 1, -1, 1, false, 0);
    Write("myAvatar.png", testimg::Png(testimg::Face(8, 8)));
    board->Loads();
    EXPECT_NEAR(holder->transform().localScale.y, 1.82f, 1e-6);
    EXPECT_NEAR(holder->anchoredPosition.x, 1 - 3.679531f, 1e-6);
    EXPECT_FALSE(frame->enabled());
    EXPECT_EQ(ownHead->transform().localScale, glm::vec3(0));  // the photo replaces the head
    EXPECT_EQ(board->Player.get(), character);                 // kept from the first Loads
}

TEST_F(BillboardTest, MirrorsLeansAndHidesWithTheHeadBone) {
    KemoraData::SetAvatarShow(true);
    Build(Avatar::G1Avatar, true, false);
    tw.Frames(1);
    // The body now faces the same direction that the Mirror test expects to be mirrored. A
    // negative x scale on the label is how the flip shows.
    body->transform().SetRotation(glm::quatLookAtLH(glm::normalize(glm::vec3(-0.5f, 0, 0.866f)), {0, 1, 0}));
    tw.Frames(1);
    EXPECT_LT(label->transform().localScale.x, 0);
    // This is the identity rotation, since glm::quat takes w first. The facing has no x part, so
    // the label must return to a positive scale.
    body->transform().SetRotation(glm::quat(1, 0, 0, 0));
    tw.Frames(1);
    EXPECT_GT(label->transform().localScale.x, 0);

    // The label is not below the bone in the tree, so its own active flag changes only because the
    // board copies the bone's state, in both directions.
    bone->SetActive(false);
    tw.Frames(1);
    EXPECT_FALSE(label->activeSelf());
    bone->SetActive(true);
    tw.Frames(1);
    EXPECT_TRUE(label->activeSelf());
}

TEST_F(BillboardTest, DestroyingTheCharacterDestroysItsBillboard) {
    KemoraData::SetAvatarShow(true);
    Build(Avatar::FatWoman, false, true);
    tw.Frames(1);
    // The Ref turns empty once the object is destroyed, whereas the raw board pointer could not be
    // tested after that.
    Ref<GameObject> b = &board->gameObject();
    tw.world().Destroy(character);
    tw.Frames(2);
    EXPECT_FALSE(b);
}

TEST_F(BillboardTest, SideCharactersUseTheirOwnLayout) {
    KemoraData::SetAvatarShow(true);
    // PaPa is number 10 in the slot list and AlonMan number 4, so counting from AlonMan as 0 gives
    // the index 6 used here and expected in otherCrt. The scale becomes 1.32 + 0.25 = 1.57.
    KemoraData::SetDataAvatar(false, 0.25f, 0, 0, 0, false, 6);
    Build(Avatar::PaPa, false, true);
    tw.Frames(1);
    EXPECT_EQ(board->otherCrt, 6);
    EXPECT_NEAR(holder->transform().localScale.x, 1.57f, 1e-6);
}

}  // namespace
}  // namespace kemora
