// A photo inside a character's own face art: the art every character ships (rendered from its
// model), a photo of any shape cut to the face without stretching, broken art files refused in
// one line, and on a real story character's billboard: composed once, again when the layout
// moves, the hair shown with the frame, the face sliding with the head's turn.
#include <glm/gtc/quaternion.hpp>

#include "engine/core/DataDir.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "game/characters/CharacterFactory.h"
#include "game/personal/AvatarBillboard.h"
#include "game/personal/FaceArt.h"
#include "game/personal/FacePhoto.h"
#include "game/progress/AvatarSlots.h"
#include "game/story/Player.h"
#include "scenes/personal/FaceBillboardSpawner.h"
#include "tests/game/personal/PersonalFixture.h"

namespace kemora {
namespace {

glm::vec4 At(const std::vector<std::uint8_t>& px, int size, int x, int y) {
    const size_t i = (size_t(y) * size_t(size) + size_t(x)) * 4;
    return glm::vec4(px[i], px[i + 1], px[i + 2], px[i + 3]);
}

TEST(FaceArt, EveryCharacterShipsItsFaceArtAndPortrait) {
    for (int s = 0; s <= 10; ++s) {
        const auto slot = static_cast<Avatar>(s);
        SCOPED_TRACE(FaceArtName(slot));
        const FaceArt* art = FaceArtFor(slot);
        ASSERT_TRUE(art && art->ok());
        const int n = art->size;
        // The face's shape covers the face's middle (a little above the frame's centre, the
        // head's centre) and nothing at the corners or below the chin.
        EXPECT_GT(At(*art->mask, n, n / 2, n * 3 / 8).a, 200.0f);
        EXPECT_EQ(At(*art->mask, n, 2, 2).a, 0.0f);
        EXPECT_EQ(At(*art->mask, n, n / 2, n - 3).a, 0.0f);
        // The head is there behind the face, and the hair over the face has some pixels.
        EXPECT_GT(At(*art->head, n, n / 2, n * 3 / 8).a, 200.0f);
        size_t hair = 0;
        for (size_t i = 3; i < art->front->size(); i += 4) hair += (*art->front)[i] > 128;
        EXPECT_GT(hair, size_t(n));
        EXPECT_TRUE(PortraitFor(slot));
    }
}

// A photo w x h in three bands along its longer side: red, green, blue.
Sprite* Bands(std::vector<std::unique_ptr<Sprite>>& keep, int w, int h) {
    std::vector<std::uint8_t> px(size_t(w) * size_t(h) * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int band = w >= h ? x * 3 / w : y * 3 / h;
            std::uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = band == 0 ? 255 : 0;
            p[1] = band == 1 ? 255 : 0;
            p[2] = band == 2 ? 255 : 0;
        }
    keep.push_back(Sprite::FromPixels(w, h, std::move(px)));
    return keep.back().get();
}

struct ShapeCase {
    const char* name;
    int w, h;
    bool sideBandsShow;  // a square shows all three bands; a wide or tall one is cropped to its middle
};

class PhotoShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PhotoShapes, ThePhotoCoversTheFaceWithoutStretching) {
    const ShapeCase c = GetParam();
    const FaceArt* art = FaceArtFor(Avatar::G1Avatar);
    ASSERT_TRUE(art);
    std::vector<std::unique_ptr<Sprite>> keep;
    Sprite* photo = Bands(keep, c.w, c.h);
    FacePlace place;
    // On the head's centre, a little wider than the face: a square photo shows nearly whole.
    place.centre = {0, -0.4f};
    place.side = 7.0f;
    const int n = 128;
    std::vector<std::uint8_t> px = ComposeFace(*art, *photo->texture(), photo->rect(), place, false, n);
    int seen[3] = {0, 0, 0}, inMask = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const glm::vec4 p = At(px, n, x, y);
            const int ax = int((float(x) + 0.5f) / float(n) * float(art->size)), ay = int((float(y) + 0.5f) / float(n) * float(art->size));
            const float m = At(*art->mask, art->size, ax, ay).a;
            if (m == 0.0f) {
                EXPECT_EQ(p.a, 0.0f) << "outside the face at " << x << "," << y;
            }
            if (p.a < 250.0f) continue;
            ++inMask;
            for (int k = 0; k < 3; ++k) seen[k] += p[k] > 200.0f;
        }
    ASSERT_GT(inMask, n * n / 20);
    EXPECT_GT(seen[1], inMask / 4) << "the middle of the photo is on the face";
    if (c.sideBandsShow) {
        EXPECT_GT(seen[0] + seen[2], inMask / 4);
    } else {
        // Cropped, not squeezed: the outer thirds lie outside the face's square.
        EXPECT_LT(seen[0] + seen[2], inMask / 20);
    }
    // With the art: the head and the hair around the face are the art's own pixels.
    std::vector<std::uint8_t> full = ComposeFace(*art, *photo->texture(), photo->rect(), place, true, art->size);
    const int s = art->size;
    EXPECT_EQ(At(full, s, s / 2, s / 16), At(*art->head, s, s / 2, s / 16)) << "the hair above the head";
}

INSTANTIATE_TEST_SUITE_P(Cases, PhotoShapes,
                         ::testing::Values(ShapeCase{"square", 90, 90, true}, ShapeCase{"tiny", 3, 9, false},
                                           ShapeCase{"wide", 300, 100, false}, ShapeCase{"portrait", 600, 1800, false},
                                           ShapeCase{"huge", 3000, 1000, false}),
                         [](const auto& i) { return std::string(i.param.name); });

struct BrokenArtCase {
    const char* name;
    const char* file;  // which of the three is spoiled
    const char* how;   // "missing", "text", "oblong", "smaller"
    const char* says;  // in the one line
};

class BrokenArt : public PersonalTest, public ::testing::WithParamInterface<BrokenArtCase> {};

TEST_P(BrokenArt, IsRefusedInOneLineAndNoArtIsMade) {
    const BrokenArtCase c = GetParam();
    const std::string dir = DataDir::Path();
    // A good set first, then the one spoiled file.
    for (const char* part : {"_head.png", "_facemask.png", "_hairfront.png"})
        testimg::WriteFile(dir + "/X" + part, testimg::Png(testimg::Face(32, 32)));
    const std::string spoiled = dir + "/X" + c.file;
    const std::string how = c.how;
    if (how == "missing") std::remove(spoiled.c_str());
    if (how == "text") testimg::WriteFile(spoiled, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    if (how == "oblong") testimg::WriteFile(spoiled, testimg::Png(testimg::Face(32, 20)));
    if (how == "smaller") testimg::WriteFile(spoiled, testimg::Png(testimg::Face(16, 16)));
    std::string why;
    FaceArt art = ReadFaceArt(dir, "X", why);
    EXPECT_FALSE(art.ok());
    EXPECT_FALSE(art.headSprite);
    EXPECT_NE(why.find(std::string("X") + c.file), std::string::npos) << why;
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenArt,
    ::testing::Values(BrokenArtCase{"missing_mask", "_facemask.png", "missing", "could not be read"},
                      BrokenArtCase{"not_an_image", "_head.png", "text", "could not be read"},
                      BrokenArtCase{"oblong_head", "_head.png", "oblong", "not square"},
                      BrokenArtCase{"smaller_front", "_hairfront.png", "smaller", "not 32 square"}),
    [](const auto& i) { return std::string(i.param.name); });

struct OnTheHead : PersonalTest {
    GameObject* character = nullptr;
    AvatarBillboard* board = nullptr;
    FacePhoto* face = nullptr;
    GameObject* cam = nullptr;

    void Spawn(const char* actor, Avatar slot) {
        KemoraData::SetAvatarShow(true);
        Write(AvatarSlots::FileName(slot), testimg::Png(testimg::Face(48, 64)));
        World& w = tw.world();
        w.BeginBuild();
        cam = w.CreateObject("cam");
        cam->tag = "MainCamera";
        cam->transform().localPosition = {0, 1.2f, 10};
        cam->transform().localRotation = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
        cam->AddComponent<Camera>();
        character = BuildCharacter(w, actor, GirlType::dreamy, nullptr);
        w.EndBuild();
        tw.Frames(1);
        w.CreateObject("spawner")->AddComponent<FaceBillboardSpawner>();
        tw.Frames(3);
        for (AvatarBillboard* b : w.FindObjectsOfType<AvatarBillboard>(true))
            if (b->Player.get() == character) board = b;
        ASSERT_TRUE(board);
        face = board->labelObject()->GetComponent<FacePhoto>();
        ASSERT_TRUE(face);
    }
};

TEST_F(OnTheHead, ComposedOnceAgainWhenTheLayoutMovesAndTheHairGoesWithTheFrame) {
    Spawn("PaPa", Avatar::PaPa);
    EXPECT_TRUE(face->showing());
    EXPECT_TRUE(face->back->enabled());
    EXPECT_TRUE(face->front->enabled());
    EXPECT_EQ(face->source->color.a, 0.0f) << "the holder's photo is only the source";
    const int once = face->composed();
    EXPECT_GE(once, 1);
    tw.Frames(10);
    EXPECT_EQ(face->composed(), once) << "not composed again while nothing changes";
    board->photoHolder()->anchoredPosition.x += 1.0f;  // the player moves the photo
    tw.Frames(1);
    EXPECT_EQ(face->composed(), once + 1);
    face->frame->SetEnabled(false);  // the frame switched off: the cut photo alone
    tw.Frames(1);
    EXPECT_TRUE(face->face->enabled());
    EXPECT_FALSE(face->back->enabled());
    EXPECT_FALSE(face->front->enabled());
}

TEST_F(OnTheHead, TheFaceSlidesTowardWhereTheHeadTurns) {
    Spawn("MaMa", Avatar::MaMa);
    // Facing the camera the face sits still; turned either way it slides (less than a full
    // turn's slide) and narrows.
    for (const float yaw : {0.0f, 40.0f, -40.0f}) {
        SCOPED_TRACE(yaw);
        character->transform().localRotation = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0));
        tw.Frames(2);
        auto* rt = face->face->GetComponent<RectTransform>();
        if (yaw == 0.0f) {
            EXPECT_NEAR(face->turn(), 0.0f, 0.05f);
            EXPECT_NEAR(rt->anchoredPosition.x, 0.0f, 0.05f);
            continue;
        }
        EXPECT_GT(std::abs(face->turn()), 0.3f);
        EXPECT_LT(std::abs(rt->anchoredPosition.x), face->turnShift);
        EXPECT_LT(rt->transform().localScale.x, 1.0f);
    }
}

}  // namespace
}  // namespace kemora
