// Picking photos for the slots: picks on both paths capped to 1024 px and stored as RGBA PNG
// (decoded off the main thread, with a progress bar while that lasts), replacement and deletion
// seen by every reader, slot files, and a failed write (full disk, planted link) that keeps the
// old photo whole.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/Localization.h"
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

TEST_F(PersonalTest, DesktopJpegIsStoredAsTheShownPngAndShownEverywhere) {
    SetPhoneBuild(false);
    const std::vector<std::uint8_t> jpeg = testimg::Jpeg(testimg::Face(320, 240));
    const std::string photo = Write("holiday.jpg", jpeg);
    AvatarPicker* picker = MakePicker(Avatar::Waitress);
    Pick(picker, photo);

    // The slot holds the decoded photo as PNG, the very pixels shown, never a copy of the file.
    const std::string slot = DataDir::File("WaitressAvatar.png");
    const std::vector<std::uint8_t> stored = testimg::ReadFile(slot);
    EXPECT_EQ(ImageCodec::Sniff(stored), ImageFormat::Png);
    std::optional<Bitmap> decoded = ImageCodec::Decode(stored);
    ASSERT_TRUE(decoded);
    ASSERT_TRUE(picker->avatarImage->sprite);
    EXPECT_TRUE(decoded->rgba == picker->avatarImage->sprite->texture()->pixels());
    EXPECT_FALSE(tw.LoggedContaining("ChangeAvatar_Mobile"));
    EXPECT_EQ(SizeOf(picker->avatarImage.get()), glm::ivec2(320, 240));

    GetName* label = MakeLabel(Avatar::Waitress, false, true);
    tw.Step(0.05);  // labels refresh shortly after they are enabled
    EXPECT_TRUE(label->avatar->enabled());
    EXPECT_EQ(SizeOf(label->avatar.get()), glm::ivec2(320, 240));
    // Both readers share the one decoded sprite.
    EXPECT_EQ(label->avatar->sprite.get(), picker->avatarImage->sprite.get());
}

TEST_F(PersonalTest, ABigDesktopPickIsCappedLikeAPhonePick) {
    SetPhoneBuild(false);
    AvatarPicker* picker = MakePicker(Avatar::G1Avatar);
    Pick(picker, Write("big.jpg", testimg::Jpeg(testimg::Face(3000, 2000))));
    std::optional<Bitmap> stored = ImageCodec::DecodeFile(DataDir::File("G1Avatar.png"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(glm::ivec2(stored->width, stored->height), glm::ivec2(1024, 683));
    EXPECT_EQ(SizeOf(picker->avatarImage.get()), glm::ivec2(1024, 683));
}

// A write that fails half way (the process may write no more than a few KB: the kernel refuses
// the rest with EFBIG, as a full disk refuses with ENOSPC) and a link planted at the name the
// old import wrote its temporary under: either way the slot keeps its old photo, byte for byte,
// and the link's target is untouched.
TEST_F(PersonalTest, AFailedPhotoWriteKeepsTheOldPhoto) {
    for (bool phone : {true, false}) {
        SCOPED_TRACE(phone ? "phone pick" : "desktop pick");
        SetPhoneBuild(phone);
        AvatarPicker* picker = MakePicker(Avatar::MaMa);
        Pick(picker, Write("old.png", testimg::Png(testimg::Face(40, 30, 1))));
        const std::string slot = DataDir::File("MaMaAvatar.png");
        const std::vector<std::uint8_t> before = testimg::ReadFile(slot);
        ASSERT_FALSE(before.empty());
        // A big noisy photo: its PNG is far larger than the limit below.
        Bitmap noisy = testimg::Face(900, 900, 2);
        for (std::size_t i = 0; i < noisy.rgba.size(); ++i)
            if (i % 4 != 3) noisy.rgba[i] = static_cast<std::uint8_t>(noisy.rgba[i] ^ ((i * 2654435761u) >> 27));
        const std::string photo = Write("new.png", testimg::Png(noisy));

        tw.ClearLog();
        struct sigaction ignore{}, previous{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &previous);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 16 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        Pick(picker, photo);
        setrlimit(RLIMIT_FSIZE, &old);
        sigaction(SIGXFSZ, &previous, nullptr);
        EXPECT_EQ(testimg::ReadFile(slot), before);
        EXPECT_TRUE(tw.LoggedContaining("Cannot save the photo to " + slot));

        // A link planted beside the slot at the old temporary name is never written through.
        const std::string target = tw.dataDir() + "/victim.txt";
        testimg::WriteFile(target, {'k', 'e', 'e', 'p'});
        fs::remove(slot + ".tmp");
        fs::create_symlink(target, slot + ".tmp");
        Pick(picker, Write("third.png", testimg::Png(testimg::Face(50, 20, 3))));
        EXPECT_EQ(testimg::ReadFile(target), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
        std::optional<Bitmap> now = ImageCodec::DecodeFile(slot);
        ASSERT_TRUE(now);
        EXPECT_EQ(glm::ivec2(now->width, now->height), glm::ivec2(50, 20));
        fs::remove(slot + ".tmp");
    }
}

// A photo that takes long to decode: the game plays on, a bar shows how far it is, and the photo
// shows when it is in; deleting the slot (or leaving the page) while it decodes drops it.
TEST_F(PersonalTest, ASlowPhotoDecodesWhileFramesRunWithAProgressBar) {
    SetPhoneBuild(false);
    // 24 MP: far more than a frame's work on any machine.
    const Bitmap face = testimg::Face(6000, 4000, 4);
    const std::string photo = Write("huge.jpg", testimg::Jpeg(face, 70));
    AvatarPicker* picker = MakePicker(Avatar::myAvatar);
    setenv("KEMORA_PICK_FILE", photo.c_str(), 1);
    picker->ChangeAvatar();
    FileDialog::Shared().Poll();
    tw.Frames(3);
    ASSERT_TRUE(picker->importing());
    ASSERT_NE(picker->progressBar(), nullptr);
    EXPECT_TRUE(picker->progressBar()->activeInHierarchy());
    RunUntilImported(picker);
    tw.Frames(1);
    EXPECT_EQ(picker->progressBar(), nullptr);
    EXPECT_EQ(SizeOf(picker->avatarImage.get()), glm::ivec2(1024, 683));
    EXPECT_TRUE(fs::exists(DataDir::File("myAvatar.png")));

    // Deleted while a new pick decodes: nothing arrives later.
    AvatarPicker* other = MakePicker(Avatar::G3Avatar);
    picker->ChangeAvatar();  // the first picker's slot is left alone from here on
    FileDialog::Shared().Poll();
    other->ChangeAvatar();
    FileDialog::Shared().Poll();
    tw.Frames(1);
    ASSERT_TRUE(other->importing());
    other->DeleteAvatar();
    EXPECT_FALSE(other->importing());
    tw.Frames(5);
    EXPECT_FALSE(fs::exists(DataDir::File("G3Avatar.png")));
    // The first picker's page is closed for good while it decodes: no crash, no write.
    const auto before = fs::last_write_time(DataDir::File("myAvatar.png"));
    tw.world().Destroy(&picker->gameObject());
    tw.Frames(2);
    EXPECT_EQ(fs::last_write_time(DataDir::File("myAvatar.png")), before);
}

// WebP, HEIC and AVIF photos (made with Debian's cwebp and heif-enc) picked on either path:
// shown capped, and stored as the PNG of exactly the pixels shown.
TEST_F(PersonalTest, PhonesPhotoFormatsArePickedOnBothPaths) {
    const std::string png = Write("src.png", testimg::Png(testimg::Face(1600, 1200, 5)));
    const std::string dir = tw.dataDir();
    struct Row {
        const char* name;
        std::string command;
        std::string file;
    };
    const Row rows[] = {
        {"WebP", "cwebp -quiet -q 85 " + png + " -o " + dir + "/p.webp", dir + "/p.webp"},
        {"HEIC", "heif-enc -q 70 " + png + " -o " + dir + "/p.heic", dir + "/p.heic"},
        {"AVIF", "heif-enc -A -p chroma=422 -q 70 " + png + " -o " + dir + "/p.avif", dir + "/p.avif"},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(std::system((row.command + " > /dev/null 2>&1").c_str()), 0)
            << row.command << " (tools/deps.sh installs the encoders)";
        for (bool phone : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (phone ? " phone pick" : " desktop pick"));
            SetPhoneBuild(phone);
            AvatarPicker* picker = MakePicker(Avatar::CoupleGirl);
            tw.ClearLog();
            Pick(picker, row.file);
            EXPECT_FALSE(tw.LoggedContaining("Image decode failed"));
            ASSERT_EQ(SizeOf(picker->avatarImage.get()), glm::ivec2(1024, 768));
            std::optional<Bitmap> stored = ImageCodec::DecodeFile(DataDir::File("CoupleGirlAvatar.png"));
            ASSERT_TRUE(stored);
            EXPECT_TRUE(stored->rgba == picker->avatarImage->sprite->texture()->pixels());
            picker->DeleteAvatar();
        }
    }
}

// A pick that gives no photo says why to the player, in their language, and the slot keeps its
// photo: a HEIC above the 16 MP a whole-picture decode may take, a WebP past the size such files
// are read up to, and a file that is no photo.
TEST_F(PersonalTest, ARefusedPickTellsThePlayerWhyInTheirLanguage) {
    const std::string dir = tw.dataDir();
    const std::string big = Write("big.png", testimg::Png(testimg::Face(4800, 3600, 3)));
    ASSERT_EQ(std::system(("heif-enc -q 40 " + big + " -o " + dir + "/big.heic > /dev/null 2>&1").c_str()), 0);
    std::string webp("RIFF\x10\0\0\0WEBPVP8 ", 16);
    webp.resize((33u << 20), '\0');
    testimg::WriteFile(dir + "/huge.webp", std::vector<std::uint8_t>(webp.begin(), webp.end()));
    const std::string text = Write("notes.jpg", {'h', 'e', 'l', 'l', 'o'});
    struct Row {
        const char* name;
        std::string file;
        const char* english;
        const char* vietnamese;
    };
    const Row rows[] = {
        {"a 17 MP HEIC", dir + "/big.heic", "This photo is too large to open", "Ảnh này quá lớn để mở"},
        {"a 33 MB WebP", dir + "/huge.webp", "This photo is too large to open", "Ảnh này quá lớn để mở"},
        {"a text file", text, "This file cannot be used as a photo", "Không dùng được tệp này làm ảnh"},
    };
    const std::string kept = Write("kept.png", testimg::Png(testimg::Face(200, 150, 1)));
    for (bool phone : {false, true})
        for (const Row& row : rows)
            for (const char* language : {"English", "Vietnamese"}) {
                SCOPED_TRACE(std::string(row.name) + (phone ? ", phone pick, " : ", desktop pick, ") + language);
                SetPhoneBuild(phone);
                ASSERT_TRUE(Localization::SetLanguage(language));
                AvatarPicker* picker = MakePicker(Avatar::CoupleGirl);
                Pick(picker, kept);
                const std::vector<std::uint8_t> before = testimg::ReadFile(DataDir::File("CoupleGirlAvatar.png"));
                tw.ClearLog();
                Pick(picker, row.file);
                const std::string told = std::string("PHOTO: the player is told: ") +
                                         (std::string(language) == "English" ? row.english : row.vietnamese);
                EXPECT_TRUE(tw.LoggedContaining(told)) << told << "\n" << [&] { std::string all; for (auto& l : tw.lines()) all += l + "\n"; return all; }();
                EXPECT_EQ(testimg::ReadFile(DataDir::File("CoupleGirlAvatar.png")), before) << "the old photo is kept";
                picker->DeleteAvatar();
            }
    Localization::SetLanguage("Vietnamese");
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
