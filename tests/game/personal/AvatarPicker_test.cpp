// Picking photos for the slots: phone picks capped to 1024 px and stored as RGBA PNG, desktop
// picks copied byte for byte, replacement and deletion seen by every reader, slot files.
#include <filesystem>

#include "engine/services/ImageCodec.h"
#include "tests/game/personal/PersonalFixture.h"

namespace kemora {
namespace {

namespace fs = std::filesystem;

// Follows a picked photo from its source file to the slot file, the cached sprite and the images
// that show it. SetPhoneBuild selects the phone or the desktop path and is called before the
// picker is made. The test pictures have chosen sizes, so SizeOf tells which photo an image is
// showing. Pickers and labels of one slot share its file and its cached sprite, so a pick or a
// deletion through one of them affects the others, which show a new photo after their own reload.
struct GalleryCase {
    int width, height;
    int storedWidth, storedHeight;
};

// PersonalTest is already a gtest fixture, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class PhonePick : public PersonalTest, public ::testing::WithParamInterface<GalleryCase> {};

TEST_P(PhonePick, StoresAnRgbaPngWithinTheCap) {
    const GalleryCase c = GetParam();
    SetPhoneBuild(true);
    const std::string photo = Write("gallery.jpg", testimg::Jpeg(testimg::Face(c.width, c.height)));
    AvatarPicker* picker = MakePicker(Avatar::G2Avatar);
    Pick(picker, photo);

    const std::string slot = DataDir::File("G2Avatar.png");
    ASSERT_TRUE(fs::exists(slot));
    // The format is read from the bytes, because the slot name ends in .png whatever is stored in
    // it. The source here is a JPEG, so finding PNG proves that the photo was encoded again.
    std::vector<std::uint8_t> bytes = testimg::ReadFile(slot);
    EXPECT_EQ(ImageCodec::Sniff(bytes), ImageFormat::Png);
    std::optional<Bitmap> stored = ImageCodec::Decode(bytes);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->width, c.storedWidth);
    EXPECT_EQ(stored->height, c.storedHeight);
    // The new photo shows at once, and the picker logged the phone path.
    EXPECT_EQ(SizeOf(picker->avatarImage.get()), glm::ivec2(c.storedWidth, c.storedHeight));
    EXPECT_TRUE(tw.Logged("ChangeAvatar_Mobile"));
    EXPECT_TRUE(tw.Logged("Gallery path = " + photo));
}

// The longer side is brought down to 1024 and the other follows in proportion: 2000 * 1024 / 3000
// = 682.7, rounded to 683. The 600 x 400 photo is under the cap and must not be enlarged. The
// upright photo checks that height is capped as well as width, giving 512 x 1024.
INSTANTIATE_TEST_SUITE_P(Sizes, PhonePick,
                         ::testing::Values(GalleryCase{3000, 2000, 1024, 683},
                                           GalleryCase{600, 400, 600, 400},
                                           GalleryCase{900, 1800, 512, 1024}));

TEST_F(PersonalTest, PhonePickCancelledOrUnreadableLeavesTheSlotAlone) {
    SetPhoneBuild(true);
    AvatarPicker* picker = MakePicker(Avatar::myAvatar);
    // An empty path stands for a gallery closed without a choice.
    Pick(picker, "");
    EXPECT_TRUE(tw.Logged("User canceled or permission denied"));
    // The first three bytes are those of a JPEG, but no picture follows. The file can therefore
    // pass a check of its signature and still fail to decode, and nothing may be written to the
    // slot then.
    const std::string junk = Write("junk.jpg", {0xFF, 0xD8, 0xFF, 0x00, 0x01});
    Pick(picker, junk);
    EXPECT_TRUE(tw.Logged("Failed to load image from gallery"));
    EXPECT_FALSE(fs::exists(DataDir::File("myAvatar.png")));
}

TEST_F(PersonalTest, DesktopJpegIsCopiedByteForByteAndShownEverywhere) {
    SetPhoneBuild(false);
    const std::vector<std::uint8_t> jpeg = testimg::Jpeg(testimg::Face(320, 240));
    const std::string photo = Write("holiday.jpg", jpeg);
    AvatarPicker* picker = MakePicker(Avatar::Waitress);
    Pick(picker, photo);

    // The slot file keeps its .png name although it now holds JPEG data, so the size check below
    // also shows that loading goes by content and not by extension.
    const std::string slot = DataDir::File("WaitressAvatar.png");
    EXPECT_EQ(testimg::ReadFile(slot), jpeg);  // no re-encoding, no scaling
    EXPECT_FALSE(tw.LoggedContaining("ChangeAvatar_Mobile"));
    EXPECT_EQ(SizeOf(picker->avatarImage.get()), glm::ivec2(320, 240));

    GetName* label = MakeLabel(Avatar::Waitress, false, true);
    tw.Step(0.05);  // labels refresh shortly after they are enabled
    EXPECT_TRUE(label->avatar->enabled());
    EXPECT_EQ(SizeOf(label->avatar.get()), glm::ivec2(320, 240));
    // Both readers share the one decoded sprite.
    EXPECT_EQ(label->avatar->sprite.get(), picker->avatarImage->sprite.get());
}

// Two pickers and a label share one slot. The photos measure 40 x 30 and 50 x 20, so a reader
// still showing the old one would be noticed by its size.
TEST_F(PersonalTest, ANewPhotoForACachedSlotReachesEveryReaderAfterItsReload) {
    SetPhoneBuild(false);
    AvatarPicker* picker = MakePicker(Avatar::MaMa);
    Pick(picker, Write("a.png", testimg::Png(testimg::Face(40, 30, 1))));
    GetName* label = MakeLabel(Avatar::MaMa, false, true);
    tw.Step(0.05);
    ASSERT_EQ(SizeOf(label->avatar.get()), glm::ivec2(40, 30));
    // A Ref is kept, not a plain pointer, so that the test can see the sprite being destroyed.
    Ref<Sprite> old = label->avatar->sprite;

    // Another picker for the same slot (a second panel page) picks a new photo.
    AvatarPicker* other = MakePicker(Avatar::MaMa);
    Pick(other, Write("b.png", testimg::Png(testimg::Face(50, 20, 2))));
    // The old sprite was evicted and destroyed: nobody can draw or touch it any more.
    EXPECT_FALSE(old);
    EXPECT_FALSE(label->avatar->sprite);

    // Eviction does not refresh the readers by itself. The label and the first picker each have to
    // load again, through SetNAme and Laod.
    label->SetNAme();
    picker->Laod();
    EXPECT_EQ(SizeOf(label->avatar.get()), glm::ivec2(50, 20));
    EXPECT_EQ(SizeOf(picker->avatarImage.get()), glm::ivec2(50, 20));
}

TEST_F(PersonalTest, DeletingRemovesTheFileAndHidesTheImage) {
    SetPhoneBuild(false);
    AvatarPicker* picker = MakePicker(Avatar::PaPa);
    Pick(picker, Write("p.png", testimg::Png(testimg::Face(20, 20))));
    // The cache entry is asserted first, so that its absence after DeleteAvatar means something.
    const std::string slot = DataDir::File("PaPaAvatar.png");
    ASSERT_TRUE(AvatarCache::Contains(slot));
    picker->DeleteAvatar();
    EXPECT_FALSE(fs::exists(slot));
    EXPECT_FALSE(AvatarCache::Contains(slot));
    EXPECT_FALSE(picker->avatarImage->enabled());
    EXPECT_FALSE(picker->avatarImage->sprite);
}

TEST_F(PersonalTest, APickerNeverEnabledStillDeletesItsSlotsPhoto) {
    const std::string slot = Write("G3Avatar.png", testimg::Png(testimg::Face(8, 8)));
    World& w = tw.world();
    w.BeginBuild();
    // The page is created inactive and no frame is run, so the picker has had no chance to prepare
    // itself. Neither savePath nor avatarImage is set here, so DeleteAvatar has to find the file
    // from avatarType alone and cope without an image.
    GameObject* page = w.CreateObject("page", &canvas->transform(), false);  // never opened
    auto* picker = page->AddComponent<AvatarPicker>();
    picker->avatarType = Avatar::G3Avatar;
    w.EndBuild();
    picker->DeleteAvatar();
    EXPECT_FALSE(fs::exists(slot));
}

TEST_F(PersonalTest, APickerOutsideTheTableUsesTheScenePath) {
    const std::string custom = Write("custom.png", testimg::Png(testimg::Face(12, 9)));
    World& w = tw.world();
    w.BeginBuild();
    Image* im = MakeImage("img");
    auto* picker = im->gameObject().AddComponent<AvatarPicker>();
    // The value 42 lies beyond the slot table, so there is no file name to look up and the
    // savePath given here must survive. For a slot inside the table the picker sets savePath
    // itself, as the next test shows.
    picker->avatarType = static_cast<Avatar>(42);
    picker->savePath = custom;
    picker->avatarImage = im;
    w.EndBuild();
    tw.Frames(1);
    EXPECT_EQ(picker->savePath, custom);
    EXPECT_EQ(SizeOf(im), glm::ivec2(12, 9));
}

// The names stand in the numeric order of Avatar, because the index is cast straight to a slot. A
// new slot needs its name added at the same position, since the loop runs up to kAvatarCount.
TEST_F(PersonalTest, EverySlotHasItsFile) {
    const char* files[] = {"myAvatar.png",         "G1Avatar.png",        "G2Avatar.png",
                           "G3Avatar.png",         "AlonManAvatar.png",   "CoupleGirlAvatar.png",
                           "CoupleManAvatar.png",  "FatWomanAvatar.png",  "WaitressAvatar.png",
                           "MaMaAvatar.png",       "PaPaAvatar.png"};
    for (int i = 0; i < kAvatarCount; ++i) {
        AvatarPicker* p = MakePicker(static_cast<Avatar>(i));
        tw.Frames(1);
        EXPECT_EQ(p->savePath, DataDir::File(files[i])) << i;
    }
}

TEST_F(PersonalTest, LoadMyAvatarDecodesTheFileEachTimeWithoutTheCache) {
    Write("myAvatar.png", testimg::Png(testimg::Face(30, 10)));
    // The picker belongs to another slot on purpose: a 30 x 10 picture can then come only from
    // myAvatar.png and not from the picker's own file.
    AvatarPicker* picker = MakePicker(Avatar::Waitress);
    Image* im = MakeImage("elsewhere");
    picker->LoadMyAvatar(im);
    EXPECT_EQ(SizeOf(im), glm::ivec2(30, 10));
    EXPECT_FALSE(AvatarCache::Contains(DataDir::File("myAvatar.png")));
}

}  // namespace
}  // namespace kemora
