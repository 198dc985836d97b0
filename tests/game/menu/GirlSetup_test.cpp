// The menu's 3D girl dressed by GirlSetup: her own body mesh and hair per girl; her head and
// hair give way to her photo billboard only while avatar display is on and she has a photo.
#include "game/menu/GirlSetup.h"

#include <gtest/gtest.h>

#include "engine/core/DataDir.h"
#include "engine/core/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/personal/AvatarBillboard.h"
#include "game/progress/AvatarCache.h"
#include "game/progress/AvatarSlots.h"
#include "game/progress/KemoraData.h"
#include "scenes/menu/MenuGirl.h"
#include "scenes/personal/FaceTag.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Dresses the menu's 3D girl from stored settings and checks body mesh, hair, head and photo
// billboard together. Each parameter row sets the stored girl, the avatar switch and the photo
// file before the scene is built, then lets a short time pass and compares the model with what
// those three values call for. A last test changes the stored girl on a living model, which has to
// change its clothes without being built again.
struct DressCase {
    int stored;  // "GIRL_TYPE"
    bool display;
    bool photo;
};

class MenuGirlDress : public ::testing::TestWithParam<DressCase> {
protected:
    TestWorld tw;
    // The cache is static and outlives the test's world, so it is emptied here; a photo loaded for
    // one row could otherwise appear in a row that has none.
    void TearDown() override { AvatarCache::ClearAll(); }
};

TEST_P(MenuGirlDress, BodyHairAndHeadFollowTheGirlAndHerPhoto) {
    const DressCase c = GetParam();
    // Turns the stored number into an index for the arrays below: 3 gives 2, 2 gives 1, and
    // everything else, including the unset 0, falls back to the first girl.
    const int girl = c.stored == 3 ? 2 : c.stored == 2 ? 1 : 0;
    Prefs::SetInt("GIRL_TYPE", c.stored);
    KemoraData::SetAvatarShow(c.display);
    if (c.photo)
        testimg::WriteFile(DataDir::File(AvatarSlots::GirlFileByStored(c.stored)),
                           testimg::Png(testimg::Face(16, 16)));
    World& w = tw.world();
    w.BeginBuild();
    GameObject* cam = w.CreateObject("cam");
    cam->tag = "MainCamera";
    cam->transform().localPosition = {0, 0.55f, 7};
    cam->AddComponent<Camera>();
    GirlSetup* setup = AddMenuGirl(w);
    w.EndBuild();
    tw.Step(0.3);

    const bool photoShows = c.display && c.photo;
    const std::shared_ptr<const MeshData> bodies[3] = {setup->meshBodyDreamy, setup->meshBodyhumorousPersonality,
                                                       setup->meshBodyMature};
    EXPECT_EQ(setup->meshBody->mesh, bodies[girl]);
    // Guards the check above: if two girls shared a mesh, a wrong choice between them would go
    // unnoticed.
    EXPECT_NE(bodies[0], bodies[1]);
    // The head is hidden by scaling it to zero, so its scale has to be read here and not its
    // active state.
    EXPECT_EQ(setup->head->transform().localScale, glm::vec3(photoShows ? 0.0f : 1.0f));
    const Ref<GameObject> hairs[3] = {setup->hairDreamy, setup->hairHumorousPersonality, setup->hairMature};
    // With the photo showing, no hair is active at all; without it, exactly the chosen girl's hair
    // is.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(hairs[i]->activeSelf(), !photoShows && i == girl) << i;
    // The head object is the head bone's first child, so the billboard and GirlSetup agree.
    AvatarBillboard* board = w.FindObjectOfType<AvatarBillboard>();
    ASSERT_TRUE(board);
    EXPECT_EQ(&board->headBone->transform().GetChild(0)->gameObject(), setup->head.get());
    EXPECT_EQ(board->GetComponent<FaceTag>()->look(), photoShows ? FaceTag::Look::Photo : FaceTag::Look::Hidden);
}

// The second row lacks just the photo and the third has the photo but the display off, so each
// condition is seen to block the billboard by itself. The last row covers a stored number of 0.
INSTANTIATE_TEST_SUITE_P(Cases, MenuGirlDress,
                         ::testing::Values(DressCase{1, true, true}, DressCase{1, true, false}, DressCase{2, false, true},
                                           DressCase{3, true, true}, DressCase{0, false, false}));

TEST(MenuGirlChoice, ChoosingAnotherGirlRedressesTheModel) {
    TestWorld tw;
    Prefs::SetInt("GIRL_TYPE", 1);
    KemoraData::SetAvatarShow(false);
    World& w = tw.world();
    w.BeginBuild();
    GirlSetup* setup = AddMenuGirl(w);
    w.EndBuild();
    tw.Step(0.3);
    // Only the stored value changes and nothing is called on the setup, so the model has to pick
    // the new girl up by itself within the next half second.
    Prefs::SetInt("GIRL_TYPE", 3);
    tw.Step(0.5);
    EXPECT_EQ(setup->meshBody->mesh, setup->meshBodyMature);
    EXPECT_TRUE(setup->hairMature->activeSelf());
    EXPECT_FALSE(setup->hairDreamy->activeSelf());
}

}  // namespace
}  // namespace kemora
