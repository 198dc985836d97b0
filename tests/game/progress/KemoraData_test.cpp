// The progress store as the rest of the game uses it: per-girl keys by the stored choice,
// the sound and avatar switches, the layout slots, the cached avatar photos.
#include <gtest/gtest.h>

#include <limits>

#include <filesystem>
#include <fstream>

#include "engine/core/DataDir.h"
#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/services/ImageCodec.h"
#include "engine/ui/Graphic.h"
#include "game/ads/AdmobManager.h"
#include "game/progress/KemoraData.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// These tests pin down the progress store from both sides: they write raw keys through Prefs and
// read them through KemoraData, or the reverse, so key names and stored forms are held as well as
// results. The stored GIRL_TYPE steers every per-girl read and write, so a test sets it before
// touching levels, hearts or names. Each test has its own world and an AdmobManager published
// through the static instance, whose setup decides the avatar switch until the player's choice is
// stored. Reopening prefs.json drops whatever was not flushed, which is how the tests tell a
// flushed write from one held in memory.
struct KemoraDataTest : ::testing::Test {
    TestWorld tw;
    AdmobManager* ads = nullptr;
    void SetUp() override {
        ads = tw.world().CreateObject("ads")->AddComponent<AdmobManager>();
        AdmobManager::instance = ads;
    }
    // gtest destroys the fixture's members only after TearDown, so the static is cleared while the
    // world still stands and cannot carry this test's manager into the next one.
    void TearDown() override { AdmobManager::instance = nullptr; }
};

// Nothing is cleared here, so the test relies on the store being empty once the fixture is ready.
TEST_F(KemoraDataTest, AFreshInstallReadsItsAbsentValues) {
    EXPECT_EQ(KemoraData::GetGirType(), static_cast<int>(GirlType::dreamy));
    EXPECT_EQ(KemoraData::GetLevel(), 0);
    EXPECT_EQ(KemoraData::GetHeadSum(), 0);
    EXPECT_EQ(KemoraData::GetMiniGamePlaying(), 0);
    EXPECT_EQ(KemoraData::GetNames(), Localization::Get("An Nhiên"));
    EXPECT_EQ(KemoraData::GetmyName(), "Me");
    EXPECT_TRUE(KemoraData::IsSoundOn());
    EXPECT_EQ(KemoraData::GetSacale(true, false, 0), 0.0f);
    EXPECT_EQ(KemoraData::GetlIMIT(false, true, 3), 0);
}

TEST_F(KemoraDataTest, PerGirlKeysFollowTheStoredChoiceAtEachCall) {
    struct Case {
        int stored;
        const char* levelKey;
        const char* nameKey;
    };
    // Stored 0, which is also what an absent choice reads as, shares girl 1's keys; only 2 and 3
    // have keys of their own.
    for (Case c : {Case{0, "LEVEL_1", "G1_NAME"}, Case{1, "LEVEL_1", "G1_NAME"},
                   Case{2, "LEVEL_2", "G2_NAME"}, Case{3, "LEVEL_3", "G3_NAME"}}) {
        // Every case writes the same values, and choices 0 and 1 share keys, so without the wipe a
        // value left by the case before could pass for this one's write.
        Prefs::DeleteAll();
        Prefs::SetInt("GIRL_TYPE", c.stored);
        KemoraData::SetLevel(9);
        KemoraData::SetHeadSum(120);
        KemoraData::SetGetNameGirl("Lan");
        EXPECT_EQ(Prefs::GetInt(c.levelKey), 9) << c.stored;
        EXPECT_EQ(Prefs::GetString(c.nameKey), "Lan") << c.stored;
        EXPECT_EQ(KemoraData::GetHeadSum(), 120);
        EXPECT_EQ(KemoraData::GetNames(), "Lan");
    }
    // The loop ended on girl 3; changing the key directly, with no KemoraData call, shows that the
    // choice is read afresh rather than cached.
    Prefs::SetInt("GIRL_TYPE", 2);
    EXPECT_EQ(KemoraData::GetGirType(), static_cast<int>(GirlType::humorousPersonality));
    Prefs::SetString("G2_NAME", "");
    // The fallback name depends on the girl: choice 2 gets this one, where the absent choice in
    // the first test got girl 1's.
    EXPECT_EQ(KemoraData::GetNames(), Localization::Get("Diễm My"));
}

TEST_F(KemoraDataTest, AnOutOfRangeChoiceReadsZeroWritesNothingButStillFlushesAndLogs) {
    Prefs::SetInt("GIRL_TYPE", 4);
    // Girl 1's level is seeded so that a mistaken fallback to her keys would show: GetLevel would
    // give 3 instead of 0, or SetLevel would overwrite the 3 with 5.
    Prefs::SetInt("LEVEL_1", 3);
    tw.ClearLog();
    KemoraData::SetLevel(5);
    EXPECT_EQ(tw.lines(), std::vector<std::string>{"Vừa lưu  d 5"});
    EXPECT_EQ(KemoraData::GetLevel(), 0);
    EXPECT_EQ(KemoraData::GetNames(), "");
    // The type getter folds a bad choice into dreamy, so its result cannot tell a stored 4 from a
    // real girl 1; the per-girl getters above do not fold it.
    EXPECT_EQ(KemoraData::GetGirType(), static_cast<int>(GirlType::dreamy));
    // The flush happened: the file on disk holds the choice written before the call.
    Prefs::Open(DataDir::File("prefs.json"));
    EXPECT_EQ(Prefs::GetInt("GIRL_TYPE"), 4);
    EXPECT_EQ(Prefs::GetInt("LEVEL_1"), 3);
    Prefs::SetInt("GIRL_TYPE", -1);
    EXPECT_EQ(KemoraData::GetHeadSum(), 0);
}

TEST_F(KemoraDataTest, HeartArithmeticHoldsToTheStoredRange) {
    const int32_t top = std::numeric_limits<int32_t>::max(), bottom = std::numeric_limits<int32_t>::min();
    struct Case {
        int32_t score, gain, sum;
    };
    // Sums saturate instead of wrapping: top - 10 plus 60 would pass the maximum by 50 and gives
    // top, and bottom + 2 minus 5 would fall 3 short and gives bottom. Zero is no floor, since 4 -
    // 5 stays -1, and top + bottom is an ordinary -1.
    for (Case c : {Case{100, 25, 125}, Case{4, -5, -1}, Case{top - 10, 60, top}, Case{top, top, top},
                   Case{bottom + 2, -5, bottom}, Case{top, bottom, -1}})
        EXPECT_EQ(KemoraData::AddHearts(c.score, c.gain), c.sum) << c.score << " + " << c.gain;
}

TEST_F(KemoraDataTest, SetLevelLogsTheFirstLineOnlyForGirlOne) {
    Prefs::SetInt("GIRL_TYPE", 1);
    tw.ClearLog();
    KemoraData::SetLevel(7);
    EXPECT_EQ(tw.lines(), (std::vector<std::string>{"Vừa lưu LEVEL_1 7", "Vừa lưu  d 7"}));
    Prefs::SetInt("GIRL_TYPE", 2);
    tw.ClearLog();
    KemoraData::SetLevel(7);
    EXPECT_EQ(tw.lines(), std::vector<std::string>{"Vừa lưu  d 7"});
}

TEST_F(KemoraDataTest, SoundIsStoredInvertedAndAvatarShowFollowsTheRemoteUntilWritten) {
    KemoraData::SetSound(false);
    EXPECT_FALSE(KemoraData::IsSoundOn());
    // Storing 1 for "off" lets an absent key, read as 0, mean that sound is on, as a fresh install
    // expects.
    EXPECT_EQ(Prefs::GetInt("SOUND"), 1);
    KemoraData::SetSound(true);
    EXPECT_EQ(Prefs::GetInt("SOUND"), 0);
    ads->admodSetup.canShowAvt = false;
    EXPECT_FALSE(KemoraData::IsAvatarShow());
    ads->admodSetup.canShowAvt = true;
    EXPECT_TRUE(KemoraData::IsAvatarShow());
    KemoraData::SetAvatarShow(false);
    EXPECT_FALSE(KemoraData::IsAvatarShow());
    // The remote flag is set against the value about to be stored, so the true below can only come
    // from the store.
    ads->admodSetup.canShowAvt = false;
    KemoraData::SetAvatarShow(true);
    EXPECT_TRUE(KemoraData::IsAvatarShow());
}

TEST_F(KemoraDataTest, LayoutSlotsAndSetDataAvatarDoesNotFlush) {
    struct Case {
        bool isGirl, alonman;
        int other;
        const char* slot;
    };
    // The third argument outranks the alone flag: with true, true the slot is ALON at 0 but
    // CoupleGirl at 1.
    for (Case c : {Case{false, false, 4, "Waitress"}, Case{false, false, 7, "MAN"},
                   Case{true, true, 0, "ALON"}, Case{true, false, 0, "GIRL"},
                   Case{true, true, 1, "CoupleGirl"}, Case{false, false, 6, "PaPa"}}) {
        EXPECT_EQ(KemoraData::SlotWord(c.isGirl, c.alonman, c.other), c.slot);
    }
    // The arguments run girl flag, scale, x, y, limit, then the alone flag and the number that
    // pick the slot; false, false, 4 lands in Waitress.
    KemoraData::SetDataAvatar(false, 0.2f, 1, -1, 1, false, 4);
    EXPECT_EQ(Prefs::GetFloat("AVATAR_SCALE_Waitress"), 0.2f);
    EXPECT_EQ(Prefs::GetFloat("AVATAR_XX_Waitress"), 1.0f);
    EXPECT_EQ(Prefs::GetFloat("AVATAR_YY_Waitress"), -1.0f);
    EXPECT_EQ(Prefs::GetInt("AVATAR_LIMIT_Waitress"), 1);
    EXPECT_EQ(KemoraData::GetlIMIT(false, false, 4), 1);
    EXPECT_FLOAT_EQ(KemoraData::GetYY(false, false, 4), -1.0f);
    // Nothing reached the file: a restart (reopening the store) loses the layout...
    Prefs::Open(DataDir::File("prefs.json"));
    EXPECT_FALSE(Prefs::HasKey("AVATAR_SCALE_Waitress"));
    // ...until a flushing write follows it.
    KemoraData::SetDataAvatar(false, 0.2f, 1, -1, 1, false, 4);
    // Saving the name flushes the whole store, so the layout still waiting in memory reaches the
    // file with it.
    KemoraData::SetmyName("Minh");
    Prefs::Open(DataDir::File("prefs.json"));
    EXPECT_EQ(Prefs::GetFloat("AVATAR_SCALE_Waitress"), 0.2f);
    EXPECT_EQ(KemoraData::GetmyName(), "Minh");
}

TEST_F(KemoraDataTest, TheCachedAvatarStaysAfterItsFileIsDeleted) {
    // 4 by 3 pixels at four bytes each; unequal sides would expose a swapped width and height in
    // the rect check.
    std::vector<uint8_t> rgba(4 * 3 * 4, 200);
    auto png = ImageCodec::EncodePng(rgba, 4, 3);
    std::string path = DataDir::File("myAvatar.png");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the avatar is loaded.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
    auto* im = tw.world().CreateObject("im")->AddComponent<Image>();
    KemoraData::LoadMyAvatar(im);
    ASSERT_TRUE(im->sprite) << (tw.lines().empty() ? "" : tw.lines().back());
    EXPECT_EQ(im->sprite->texture()->width(), 4);
    EXPECT_EQ(im->sprite->rect(), glm::vec4(0, 0, 4, 3));
    EXPECT_EQ(im->sprite->pivot(), glm::vec2(0.5f));
    std::filesystem::remove(path);
    auto* other = tw.world().CreateObject("im2")->AddComponent<Image>();
    KemoraData::LoadMyAvatar(other);
    // Comparing pointers shows that both images share one cached sprite; with the file gone, a
    // second decode could not have made it.
    EXPECT_EQ(other->sprite.get(), im->sprite.get());
}

// Names are read from the store as every label shows them, whatever the store holds: a
// hand-written store cannot make a name longer than the name fields take, cut it short with a
// NUL, break it over lines or slip colour and bold tags into the lines it is put in.
TEST_F(KemoraDataTest, StoredNamesAreReadCappedPlainAndWithoutControlCharacters) {
    const std::string wj = "\xE2\x81\xA0";  // the invisible word joiner that breaks a tag
    struct Case {
        const char* name;
        std::string stored;
        std::string shown;
    };
    // The cap counts characters, not bytes, as the multi-byte Vietnamese case shows. Control
    // characters are dropped and the text after them kept. The NUL case passes its length of 5,
    // since a plain literal would end at "Mi".
    const Case cases[] = {
        {"10,000 letters", std::string(10000, 'W'), std::string(KemoraData::kMaxNameChars, 'W')},
        {"10,000 Vietnamese letters", [] { std::string s; for (int i = 0; i < 10000; ++i) s += "ạ"; return s; }(),
         [] { std::string s; for (size_t i = 0; i < KemoraData::kMaxNameChars; ++i) s += "ạ"; return s; }()},
        {"a NUL inside", std::string("Mi\0nh", 5), "Minh"},
        {"line breaks and tabs", "Lan\nAnh\t\r", "LanAnh"},
        {"a colour tag", "<color=red>Minh", "<" + wj + "color=red>Minh"},
        {"bold tags", "<b>Lan</b>", "<" + wj + "b>Lan<" + wj + "/b>"},
        {"already broken tag", "<" + wj + "b>", "<" + wj + "b>"},
        {"emoji and CJK", "Minh😀小兰", "Minh😀小兰"},
        {"exactly sixteen", "Nguyễn Thị Minh ", "Nguyễn Thị Minh "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KemoraData::ShownName(c.stored), c.shown);
        // Writing through Prefs bypasses the setters, so the getters alone must clean the names.
        // No choice is stored here, so GetNames reads G1_NAME.
        Prefs::SetString("MY_NAME", c.stored);
        Prefs::SetString("G1_NAME", c.stored);
        EXPECT_EQ(KemoraData::GetmyName(), c.shown);
        EXPECT_EQ(KemoraData::GetNames(), c.shown);
        // The shown form is stable: saving it back and reading it again changes nothing.
        EXPECT_EQ(KemoraData::ShownName(c.shown), c.shown);
    }
    Prefs::SetString("MY_NAME", std::string(1, '\0'));
    EXPECT_EQ(KemoraData::GetmyName(), "Me") << "a name of nothing but a NUL is no name";
}

// A hand-written level outside the story plays from the start, and the stored value is kept
// until the player's own play writes a new one.
TEST_F(KemoraDataTest, AStoredLevelOutsideTheStoryPlaysFromTheStartAndIsKept) {
    // The values just below and just above 0..34, then the largest int.
    for (int stored : {-1, 35, 2147483647}) {
        SCOPED_TRACE(stored);
        Prefs::SetInt("GIRL_TYPE", 2);
        Prefs::SetInt("LEVEL_2", stored);
        EXPECT_EQ(KemoraData::GetLevel(), 0);
        EXPECT_TRUE(tw.LoggedContaining("stored level " + std::to_string(stored) + " lies outside 0..34"));
        // Reading falls back to 0 without repairing the key; only SetLevel replaces it.
        EXPECT_EQ(Prefs::GetInt("LEVEL_2"), stored);
    }
    Prefs::SetInt("LEVEL_2", 34);
    EXPECT_EQ(KemoraData::GetLevel(), 34);
    KemoraData::SetLevel(3);
    EXPECT_EQ(Prefs::GetInt("LEVEL_2"), 3);
}

}  // namespace
}  // namespace kemora
