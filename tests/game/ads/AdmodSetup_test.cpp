// The ad settings record's JSON form: exact writer output, defaults, partial and bad input.
#include <gtest/gtest.h>

#include "game/ads/AdmodSetup.h"

namespace kemora {
namespace {

// Checks how the ad settings record turns into JSON text and back, and which unit ids an untouched
// AD_ID holds. Writing is compared as one exact string, so a renamed, reordered or reformatted
// member fails. Reading builds on default values, not on what the record held, and replaces the
// record only when the text parses as an object; single members that do not fit are passed over.
TEST(AdmodSetupTest, WritesAllSixteenMembersInFieldOrderCompact) {
    EXPECT_EQ(AdmodSetup{}.ToJson(),
              R"({"timeShow":120.0,"curentTime":0.0,"firstLevelShow":2,"timeReplayLoadInter":10.0,)"
              R"("timeReplayLoadInterBack":10.0,"timeReplayLoadRewar":10.0,"timeReplayLoadRewarBack":10.0,)"
              R"("firstLevelShowBanner":3,"heartReward":10,"showInterOnmenuClick":true,)"
              R"("canShowInterOnMinigameDie":false,"continuedMiniGame":false,"showMeosLv1":true,)"
              R"("levelShowMiniGame":5,"canShowAvt":true,"canShowMiniGame":true})");
    AdmodSetup r;
    r.curentTime = 12.5f;
    // 0.1 has no exact binary form, so the equality below also demands that the writer emits
    // enough digits to restore the same float.
    r.timeShow = 0.1f;
    AdmodSetup back;
    ASSERT_TRUE(AdmodSetup::FromJson(r.ToJson(), back));
    EXPECT_EQ(back, r);
}

TEST(AdmodSetupTest, ReadingStartsFromDefaultsAndOverwritesPresentMembers) {
    AdmodSetup r;
    r.heartReward = 99;
    ASSERT_TRUE(AdmodSetup::FromJson("{}", r));
    // The 99 is gone: members missing from the text return to their defaults.
    EXPECT_EQ(r, AdmodSetup{});
    ASSERT_TRUE(AdmodSetup::FromJson(
        R"({"timeShow":0,"canShowMiniGame":false,"unknown":1,"CanShowAvt":false,"curentTime":130.5})", r));
    EXPECT_EQ(r.timeShow, 0.0f);
    EXPECT_FALSE(r.canShowMiniGame);
    EXPECT_TRUE(r.canShowAvt);  // member names are case-sensitive
    EXPECT_EQ(r.curentTime, 130.5f);
    EXPECT_EQ(r.levelShowMiniGame, 5);
}

TEST(AdmodSetupTest, TextThatDoesNotParseLeavesTheRecordUnchanged) {
    AdmodSetup r;
    r.heartReward = 42;
    for (const char* bad : {"", "{", "[1,2]", "\"x\"", "{\"timeShow\":}", "null"}) {
        EXPECT_FALSE(AdmodSetup::FromJson(bad, r)) << bad;
        EXPECT_EQ(r.heartReward, 42);
    }
    // A member of the wrong type keeps its default; the rest applies.
    ASSERT_TRUE(AdmodSetup::FromJson(R"({"heartReward":"many","firstLevelShow":4})", r));
    // The default 10, not the 42 the record held before the read.
    EXPECT_EQ(r.heartReward, 10);
    EXPECT_EQ(r.firstLevelShow, 4);
}

// Numbers outside a field's range keep the default instead of turning into infinity or
// wrapping around (both found by the fuzz target).
TEST(AdmodSetupTest, OutOfRangeNumbersKeepTheDefault) {
    // The integer cases lie just outside the 32-bit range, at 2147483648 and -2147483649, or far
    // above it: 18446744073709551615 would wrap to -1. The float cases exceed the largest float,
    // about 3.403e38.
    const char* cases[] = {
        R"({"curentTime": 1e80})",
        R"({"timeShow": -3.5e38})",
        R"({"heartReward": 18446744073709551615})",
        R"({"firstLevelShow": 2147483648})",
        R"({"levelShowMiniGame": -2147483649})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        AdmodSetup r;
        ASSERT_TRUE(AdmodSetup::FromJson(text, r));
        EXPECT_EQ(r, AdmodSetup{});
    }
    // The largest 32-bit integer and a float just under the limit must still be accepted.
    AdmodSetup edge;
    ASSERT_TRUE(AdmodSetup::FromJson(R"({"heartReward": 2147483647, "timeShow": 3.4e38})", edge));
    EXPECT_EQ(edge.heartReward, 2147483647);
    EXPECT_FLOAT_EQ(edge.timeShow, 3.4e38f);
}

TEST(AdmodSetupTest, AdIdDefaultsHoldThePlaceholderTiers) {
    AD_ID id;
    ASSERT_EQ(id.interIds.size(), 5u);
    EXPECT_EQ(id.interIds[0], "ca-app-pub-xxx/high");
    // The last tier is the production id, tried after the placeholders.
    EXPECT_EQ(id.interIds[4], AD_ID::productionInterstitialId);
    EXPECT_EQ(id.rewardIds, (std::vector<std::string>{"reward_high", "reward_high", "reward_high", "reward_mid"}));
    EXPECT_TRUE(id.banner.empty());
}

}  // namespace
}  // namespace kemora
